#pragma once

#include <chrono>
#include <functional>

namespace quendel::standin {

/// Spins the calling thread's event loop until `condition` holds or `timeout` passes, so a test's
/// own clients keep running while it waits for the stand-in. Returns whether the condition held.
bool spinUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout);

} // namespace quendel::standin
