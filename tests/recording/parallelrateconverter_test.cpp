#include "audiofixtures.h"
#include "recording/parallelrateconverter.h"
#include "recording/polyphaseresampler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

using namespace quendel;
using namespace quendel::test;

// Every worker converts into two buffers by turns. A reader that holds each piece a while (as a
// mix that waits on a slow disk does) must find it unchanged while it holds it, and the pieces
// must follow each other without gap or overlap, many rounds of the workers' buffers long.
TEST(ParallelRateConverterTest, PiecesStayIntactWhileHeldAndFollowInOrder)
{
    QTemporaryDir folder;
    // Pieces are five seconds long: four rounds of every worker.
    const double seconds = 5.0 * (4 * std::max(2u, std::thread::hardware_concurrency()) + 1);
    const auto sweep = [seconds](double t) { return 0.5 * std::sin(2 * M_PI * (200.0 * t + 800.0 * t * t / seconds)); };
    const auto frames = std::size_t(seconds * 44100);
    const TrackInfo track = writeAudioFile(folder.filePath(QStringLiteral("mic.caf")),
                                           TrackAudioFormat{44100.0, 1, TrackAudioFormat::Sample::Float32}, frames,
                                           [&](std::size_t i, int) { return float(sweep(double(i) / 44100.0)); });

    ParallelRateConverter converter(track.filePath, 0, std::int64_t(frames), 44100, 44100, 48000);
    std::size_t position = 0;
    double worst = 0;
    std::size_t worstFrame = 0;
    for (std::span<const float> piece = converter.nextPiece(); !piece.empty(); piece = converter.nextPiece()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (std::size_t i = 0; i < piece.size(); ++i, ++position) {
            if (position < 1000 || position + 1000 > std::size_t(seconds * 48000))
                continue;
            const double deviation = std::fabs(piece[i] - sweep(double(position) / 48000.0));
            if (deviation > worst) {
                worst = deviation;
                worstFrame = position;
            }
        }
    }
    EXPECT_NEAR(double(position), seconds * 48000, 2);
    EXPECT_LT(worst, 2e-3) << "at frame " << worstFrame;
}

TEST(ParallelRateConverterTest, EmptyOrUnreadableFileGivesNoPieces)
{
    QTemporaryDir folder;
    const TrackInfo empty = writeAudioFile(folder.filePath(QStringLiteral("empty.caf")),
                                           TrackAudioFormat{44100.0, 1, TrackAudioFormat::Sample::Float32}, 0, {});
    EXPECT_TRUE(ParallelRateConverter(empty.filePath, 0, 0, 44100, 44100, 48000).nextPiece().empty());
    // A file gone after it was measured: its pieces cannot be read and are left out.
    EXPECT_TRUE(ParallelRateConverter(folder.filePath(QStringLiteral("gone.caf")), 0, 44100 * 12, 44100, 44100, 48000)
                    .nextPiece()
                    .empty());
}

// Converted in pieces on many threads, a track comes out as in one pass of the filter over the
// whole file: no seam where pieces meet, nothing lost or doubled, the same ends. The lengths try
// a file shorter than the filter's margin, one whose rest past the last whole piece is folded
// into it, and one whose last piece is half long.
TEST(ParallelRateConverterTest, PiecesJoinIntoOnePassOfTheFilter)
{
    struct Case {
        std::int64_t sourceRate;
        std::int64_t targetRate;
        std::int64_t frames;
    };
    const Case cases[] = {
        {44100, 48000, 1},
        {44100, 48000, 500},
        {44100, 48000, 2 * 5 * 44100 + 500},
        {44100, 48000, 5 * 44100 * 5 / 2},
        {96000, 48000, 5 * 96000 * 5 / 2},
    };
    std::mt19937 random(14);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sourceRate) + " to " + std::to_string(c.targetRate) + ", "
                     + std::to_string(c.frames) + " frames");
        QTemporaryDir folder;
        std::vector<float> samples(static_cast<std::size_t>(c.frames));
        for (float &sample : samples)
            sample = noise(random);
        const TrackInfo track = writeAudioFile(folder.filePath(QStringLiteral("track.caf")),
                                               TrackAudioFormat{double(c.sourceRate), 1, TrackAudioFormat::Sample::Float32},
                                               samples.size(), [&](std::size_t i, int) { return samples[i]; });
        const auto filter = PolyphaseResampler::forRates(c.sourceRate, c.targetRate);
        ASSERT_TRUE(filter);
        std::vector<float> onePass(static_cast<std::size_t>(filter->outputFrames(c.frames)));
        filter->convert(samples, 0, onePass);

        ParallelRateConverter converter(track.filePath, 0, c.frames, int(c.sourceRate), c.sourceRate, c.targetRate);
        std::size_t position = 0;
        for (std::span<const float> piece = converter.nextPiece(); !piece.empty(); piece = converter.nextPiece()) {
            ASSERT_LE(position + piece.size(), onePass.size());
            for (std::size_t i = 0; i < piece.size(); ++i, ++position)
                ASSERT_NEAR(piece[i], onePass[position], 1e-6) << "at output frame " << position;
        }
        EXPECT_EQ(position, onePass.size());
    }
}
