#include "recording/peaklimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quendel;

namespace {

std::vector<float> limit(PeakLimiter &limiter, const std::vector<float> &input, std::size_t block)
{
    std::vector<float> output(input.size() + 4096);
    std::size_t written = 0;
    for (std::size_t at = 0; at < input.size(); at += block) {
        const std::size_t n = std::min(block, input.size() - at);
        written += limiter.process(input.data() + at, n, output.data() + written);
    }
    written += limiter.finish(output.data() + written);
    output.resize(written);
    return output;
}

} // namespace

TEST(PeakLimiterTest, QuietSignalPassesUnchangedWhateverTheBlocks)
{
    std::vector<float> input(5000);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = 0.99f * float(std::sin(double(i) * 0.05));
    for (const std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(2048), std::size_t(10000)}) {
        PeakLimiter limiter(480);
        EXPECT_EQ(limit(limiter, input, block), input) << block;
        EXPECT_FALSE(limiter.hasLimited());
    }
}

TEST(PeakLimiterTest, InputShorterThanTheLookAheadComesOutWhole)
{
    PeakLimiter limiter(480);
    const std::vector<float> input{0.1f, -0.2f, 0.3f};
    EXPECT_EQ(limit(limiter, input, 3), input);
}

// A burst at twice full scale in a quiet tone: the burst comes out at full scale, lowered
// smoothly (no step in the gain), and the tone far from it is untouched.
TEST(PeakLimiterTest, BurstIsBroughtToFullScaleWithRampsAndNothingElseChanges)
{
    constexpr std::size_t lookAhead = 480;
    std::vector<float> input(20000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        const float amplitude = i >= 10000 && i < 11000 ? 2.0f : 0.5f;
        input[i] = amplitude * float(std::sin(double(i) * 0.05));
    }
    PeakLimiter limiter(lookAhead);
    const std::vector<float> output = limit(limiter, input, 2048);

    ASSERT_EQ(output.size(), input.size());
    EXPECT_TRUE(limiter.hasLimited());
    EXPECT_FLOAT_EQ(limiter.inputPeak(), 2.0f);
    float loudest = 0;
    for (float sample : output)
        loudest = std::max(loudest, std::fabs(sample));
    EXPECT_LE(loudest, 1.0f);
    EXPECT_GT(loudest, 0.99f);
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (i + 2 * lookAhead < 10000 || i >= 11000 + 2 * lookAhead) {
            ASSERT_EQ(output[i], input[i]) << i;
        }
    }
    // The gain (where the input is not near zero) falls and rises in small steps.
    float previousGain = 1.0f;
    for (std::size_t i = 9000; i < 12500; ++i) {
        if (std::fabs(input[i]) < 0.2f)
            continue;
        const float gain = output[i] / input[i];
        EXPECT_LT(std::fabs(gain - previousGain), 0.05f) << i;
        previousGain = gain;
    }
}

// Quiet stretches pass through in whole blocks; bursts between them are lowered all the same,
// however the signal is cut into blocks, and a burst after a long quiet stretch (when the rounding
// of the earlier ramps has been forgotten) is lowered exactly like the first.
TEST(PeakLimiterTest, BurstsBetweenQuietStretchesAreLimitedWhateverTheBlocks)
{
    constexpr std::size_t lookAhead = 480;
    std::vector<float> input(60000);
    const auto loud = [](std::size_t i) { return (i >= 10000 && i < 11000) || (i >= 40000 && i < 41000); };
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = (loud(i) ? 2.0f : 0.5f) * float(std::sin(2 * M_PI * double(i % 100) / 100.0));

    std::vector<float> first;
    for (const std::size_t block : {std::size_t(1), std::size_t(7), std::size_t(2048), std::size_t(60000)}) {
        PeakLimiter limiter(lookAhead);
        const std::vector<float> output = limit(limiter, input, block);
        ASSERT_EQ(output.size(), input.size()) << block;
        EXPECT_TRUE(limiter.hasLimited()) << block;
        EXPECT_FLOAT_EQ(limiter.inputPeak(), 2.0f) << block;
        for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_LE(std::fabs(output[i]), 1.0f) << block << " at " << i;
            const bool nearBurst = (i + 2 * lookAhead >= 10000 && i < 11000 + 2 * lookAhead)
                                || (i + 2 * lookAhead >= 40000 && i < 41000 + 2 * lookAhead);
            if (!nearBurst) {
                ASSERT_EQ(output[i], input[i]) << block << " at " << i;
            }
        }
        // The second burst is shaped exactly like the first.
        for (std::size_t i = 9000; i < 12500; ++i)
            if (std::fabs(input[i]) > 0.1f) {
                ASSERT_FLOAT_EQ(output[i] / input[i], output[i + 30000] / input[i + 30000]) << block << " at " << i;
            }
        if (first.empty())
            first = output;
        else
            EXPECT_EQ(output, first) << block;
    }
}
