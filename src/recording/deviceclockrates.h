#pragma once

#include "recording/trackinfo.h"

#include <optional>
#include <span>

namespace quendel {

/// Gives each stretch too short to tell its own clock rate the rate its device showed in the take:
/// that of the longest stretch of the same device, in any of `tracks`, that told one. Both
/// captures of a device hear one clock, so a microphone's minute on a device tells the rate of the
/// system audio's seconds there between two switches of the output.
void shareDeviceClockRates(std::span<std::optional<TrackInfo>> tracks);

} // namespace quendel
