#pragma once

#include "recording/trackinfo.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quendel {

/// Tells how the frames of one stretch of a capture (one device, from a move or reconnection to
/// the next) lie on the host clock, from the track's start as estimated now and then along it.
/// One straight line for the stretch: its slope is the clock's drift. A lasting step in the
/// estimates (2 ms or more, from one point to the next, with five seconds of its level on either
/// side) is a step, audio that arrives that much later or earlier from then on, not part of the
/// slope; the stretch keeps one slope across its steps. A drift counts only over ten seconds or
/// more (a shorter stretch is too short to tell its rate), when it moves the track by a millisecond
/// or more, and when the fit knows it well: its
/// uncertainty (residuals that follow each other counting as fewer points) is a fifth of that
/// correction or less.
class ClockFit {
public:
    struct Point {
        double from = 0; // frames when the estimates this point is the median of began
        double frames = 0; // frames when they ended
        double start = 0; // the track's start as they estimate it, nanoseconds
    };

    /// The stretch that begins at `firstFrame`, and one more span for every step in it.
    static std::vector<ClockSpan> fit(std::span<const Point> points, std::uint64_t firstFrame, double nominalRate);
};

} // namespace quendel
