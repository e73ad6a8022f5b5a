#include "audiofixtures.h"
#include "recording/microphonecapture.h"
#include "recording/recordingerror.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

class MicrophoneCaptureTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString track = folder.filePath(QStringLiteral("mic.caf"));
};

} // namespace

TEST_F(MicrophoneCaptureTest, MeterShowsTheRmsOfTheToneAndZeroForSilence)
{
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32}, 1.0, 1000, 0.5);
    std::vector<float> levels;
    MicrophoneCapture capture(track, [&](float level) { levels.push_back(level); });
    capture.start();
    processEventsFor(400ms);
    const std::vector<float> silent = levels;
    levels.clear();
    ASSERT_TRUE(playInto(QStringLiteral("micsink"), tone));
    const std::vector<float> playing = levels;
    const std::optional<TrackInfo> info = capture.stop();

    ASSERT_GE(silent.size(), 4u);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float level) { return level == 0.0f; }));
    std::vector<float> loud;
    std::copy_if(playing.begin(), playing.end(), std::back_inserter(loud), [](float level) { return level > 0.1f; });
    // The tone's RMS is 0.354 (its peak 0.5). On a loaded machine the player falls behind now and
    // then and the sound server fills in silence, so readings may fall short of the RMS; they
    // never pass it.
    ASSERT_GE(loud.size(), 10u);
    for (std::size_t i = 1; i + 1 < loud.size(); ++i) {
        EXPECT_LE(loud[i], 0.354 + 0.03) << i;
        EXPECT_GE(loud[i], 0.2) << i;
    }
    EXPECT_EQ(levels.back(), 0.0f); // stop reports silence
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format.channels, 1);
}

TEST_F(MicrophoneCaptureTest, TwoSecondTakeHoldsTwoSecondsOfFrames)
{
    MicrophoneCapture capture(track, {});
    QElapsedTimer outer;
    outer.start();
    capture.start();
    QElapsedTimer inner;
    inner.start();
    processEventsFor(2000ms);
    const qint64 innerMs = inner.elapsed();
    const std::optional<TrackInfo> info = capture.stop();
    const qint64 outerMs = outer.elapsed();

    ASSERT_TRUE(info);
    // The take lasts from somewhere in the start to somewhere in the stop: its length lies
    // between the two spans, give or take a few buffers (10 ms each).
    constexpr double buffers = 3 * 480;
    EXPECT_GE(double(info->totalFrames), double(innerMs) * 48.0 - buffers);
    EXPECT_LE(double(info->totalFrames), double(outerMs) * 48.0 + buffers);
    const std::optional<AudioFileInfo> fileInfo = audioFileInfo(track);
    ASSERT_TRUE(fileInfo);
    EXPECT_EQ(fileInfo->format, SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    EXPECT_EQ(fileInfo->channels, 1);
    EXPECT_EQ(fileInfo->sampleRate, 48000);
    EXPECT_EQ(std::uint64_t(fileInfo->frames), info->totalFrames);
    EXPECT_TRUE(info->startHostTime);
}

TEST_F(MicrophoneCaptureTest, RefusedStreamIsDenied)
{
    bool reported = false;
    MicrophoneCapture capture(track, [&](float) { reported = true; }, "nosuchsource");
    try {
        capture.start();
        FAIL() << "no error";
    } catch (const RecordingError &error) {
        EXPECT_EQ(error.kind(), RecordingError::microphoneDenied);
    }
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(capture.stop());
    EXPECT_FALSE(reported);
}

TEST(RmsLevelTest, Cases)
{
    EXPECT_FLOAT_EQ(rmsLevel(0.0, 0), 0.0f);
    EXPECT_FLOAT_EQ(rmsLevel(0.0, 480), 0.0f);
    EXPECT_FLOAT_EQ(rmsLevel(0.25 * 100, 100), 0.5f);
    EXPECT_FLOAT_EQ(rmsLevel(4.0 * 100, 100), 1.0f);
}
