#include "audiofixtures.h"
#include "recording/trackresampler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

// The output frame where the track's second stretch (its samples at 1.0, the first's at 0.5) begins.
std::int64_t secondStretchAt(TrackResampler &resampler)
{
    std::int64_t at = 0;
    for (std::span<const float> piece = resampler.next(4096); !piece.empty(); piece = resampler.next(4096)) {
        for (std::size_t i = 0; i < piece.size(); ++i)
            if (piece[i] > 0.75f)
                return at + std::int64_t(i);
        at += std::int64_t(piece.size());
    }
    return -1;
}

} // namespace

// A track of a device off the machine's clock, a second long, then another device's stretch whose
// first frame was captured 1.5 s into the take: that stretch begins 1.5 s into the output, however
// long the first one came to at its rate, behind silence; captured 0.9 s in, it begins there whole
// and what of the first runs past goes (a stretch that followed its predecessor on a guess ran
// over the first seconds of one placed on the take's clock); one that tells no time of its own
// follows the first where it ran out, after its step.
TEST(TrackResamplerTest, AStretchThatTellsItsTimeIsPlacedThereOnTheTakesClock)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("track.wav"));
    const TrackAudioFormat format{48000.0, 1, TrackAudioFormat::Sample::Float32};
    writeAudioFile(path, format, 96000, [](std::size_t frame, int) { return frame < 48000 ? 0.5f : 1.0f; });
    constexpr std::uint64_t start = 7'000'000'000;
    struct Case {
        std::optional<std::uint64_t> hostTime;
        std::int64_t stepNanos;
        double expected;
    };
    for (const Case &stretch : {Case{start + 1'500'000'000, 0, 72000.0}, Case{start + 900'000'000, 0, 43200.0},
                                Case{std::nullopt, 10'000'000, 48000.0 * 48000.0 / 48015.2 + 480.0}}) {
        SCOPED_TRACE(stretch.expected);
        TrackInfo track;
        track.filePath = path;
        track.format = format;
        track.totalFrames = 96000;
        track.startHostTime = start;
        track.clockSpans = {ClockSpan{0, 48015.2, 0}, ClockSpan{48000, std::nullopt, stretch.stepNanos, {}, false, stretch.hostTime}};
        TrackResampler resampler(track, 48000.0);
        EXPECT_NEAR(double(resampler.length()), stretch.expected + 48000.0, 2.0);
        EXPECT_NEAR(double(secondStretchAt(resampler)), stretch.expected, 2.0);
    }
}
