#include "recording/deviceclockrates.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

TrackInfo trackOf(std::vector<ClockSpan> spans, std::uint64_t totalFrames)
{
    TrackInfo track;
    track.clockSpans = std::move(spans);
    track.totalFrames = totalFrames;
    return track;
}

} // namespace

// The microphone spent a minute on the desk microphone (48,007 Hz against the host clock) after half
// a minute on it at another rate; the system audio was on it for three seconds between two
// switches of the output. Those seconds take the rate of the device's longest told stretch; a
// short stretch of a device that never told a rate, one of no known device, and a long one that
// told no drift keep the nominal rate.
TEST(DeviceClockRatesTest, AShortStretchTakesTheRateItsDeviceShowedInTheTake)
{
    constexpr std::uint64_t second = 48000;
    std::optional<TrackInfo> tracks[2] = {
        trackOf({ClockSpan{0, std::nullopt, 0, "speakers.monitor", false},
                 ClockSpan{20 * second, std::nullopt, 0, "desk", true},
                 ClockSpan{23 * second, std::nullopt, 2'000'000, "speakers.monitor", true},
                 ClockSpan{26 * second, std::nullopt, 0, "", true},
                 ClockSpan{28 * second, std::nullopt, 0, "headset", true}},
                30 * second),
        trackOf({ClockSpan{0, 48003.0, 0, "desk", false}, ClockSpan{30 * second, 48007.0, 0, "desk", false},
                 ClockSpan{90 * second, 48020.0, 0, "speakers.monitor", true}},
                95 * second),
    };
    const std::optional<TrackInfo> before[2] = {tracks[0], tracks[1]};
    shareDeviceClockRates(tracks);

    const std::vector<ClockSpan> &system = tracks[0]->clockSpans;
    EXPECT_EQ(system[1].rate, std::optional<double>(48007.0));
    for (const std::size_t unchanged : {0u, 2u, 3u, 4u})
        EXPECT_EQ(system[unchanged], before[0]->clockSpans[unchanged]) << unchanged;
    EXPECT_EQ(tracks[1]->clockSpans, before[1]->clockSpans) << "a told rate is the stretch's own";

    std::optional<TrackInfo> none[2];
    shareDeviceClockRates(none);
    EXPECT_FALSE(none[0] || none[1]);
}
