#pragma once

#include <chrono>

namespace quendel {

/// The pause before the next poll of a service job that is still running, given the seconds since
/// polling started: 1 s for the first 15 s, then 2 s until 95 s, 3 s until 239 s, then 10 s. A
/// negative value (the wall clock was set back) also gives 10 s.
std::chrono::milliseconds jobPollDelay(double elapsedSeconds);

} // namespace quendel
