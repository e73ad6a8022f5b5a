#pragma once

#include <chrono>
#include <functional>

namespace quendel::standin {

/// Spins the calling thread's event loop until `condition` holds or `timeout` passes, so a test's
/// own clients keep running while it waits for the stand-in. Returns whether the condition held.
/// A condition that holds already returns at once, without a turn of the loop: what the loop would
/// do next (show a widget made again, delete one made before) has not happened yet.
bool spinUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout);

} // namespace quendel::standin
