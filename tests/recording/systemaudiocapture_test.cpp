/*
 * Records a sound server's output through SystemAudioCapture and checks the track file, the
 * TrackInfo that stop() returns and the reported levels. Tones written to a temporary folder are
 * played into a named sink while a capture runs, and the recorded peak shows whether they arrived.
 * Further cases switch the default output in mid-capture and start without a reachable server. The
 * last test checks peakLevel alone, on fixed sample arrays.
 */
#include "audiofixtures.h"
#include "privatesoundserver.h"
#include "recording/recordingerror.h"
#include "recording/systemaudiocapture.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

const TrackAudioFormat stereoFloat{48000.0, 2, TrackAudioFormat::Sample::Float32};
const TrackAudioFormat monoFloat{48000.0, 1, TrackAudioFormat::Sample::Float32};

class SystemAudioCaptureTest : public ::testing::Test {
protected:
    // Declared before track, whose initializer asks it for the path.
    QTemporaryDir folder;
    QString track = folder.filePath(QStringLiteral("system.caf"));
};

} // namespace

TEST_F(SystemAudioCaptureTest, RecordsWhatIsPlayedAsFloatStereoAt48k)
{
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, stereoFloat, 2.0, 440, 0.5);
    // Atomic so that the level callback may run on another thread than the one that reads the
    // value at the end.
    std::atomic<float> loudestLevel{0};
    SystemAudioCapture capture(track, [&](float level) {
        if (level > loudestLevel)
            loudestLevel = level;
    });
    // Two timers bracket the take: outer runs from before start() until after stop(), inner from
    // after start() until before stop(). The recorded length has to lie between them, whatever the
    // two calls themselves cost.
    QElapsedTimer outer;
    outer.start();
    capture.start();
    QElapsedTimer inner;
    inner.start();
    ASSERT_TRUE(playInto(QStringLiteral("speakers"), tone));
    processEventsFor(300ms);
    const qint64 innerMs = inner.elapsed();
    const std::optional<TrackInfo> info = capture.stop();
    const qint64 outerMs = outer.elapsed();

    ASSERT_TRUE(info);
    const std::optional<AudioFileInfo> fileInfo = audioFileInfo(track);
    ASSERT_TRUE(fileInfo);
    // The whole format value is compared, so the CAF container is checked along with the float
    // samples.
    EXPECT_EQ(fileInfo->format, SF_FORMAT_CAF | SF_FORMAT_FLOAT);
    EXPECT_EQ(fileInfo->channels, 2);
    EXPECT_EQ(fileInfo->sampleRate, 48000);
    EXPECT_EQ(std::uint64_t(fileInfo->frames), info->totalFrames);

    const AudioData audio = readAudioFile(track);
    EXPECT_NEAR(peak(audio), 0.5, 0.01);
    // The take lasts from somewhere in the start to somewhere in the stop, give or take a few
    // buffers (10 ms each).
    const double seconds = double(audio.frames()) / 48000.0;
    // With innerMs at 2300, for example, at least 2.27 s must be in the file; 0.03 s is three
    // buffers.
    EXPECT_GE(seconds, double(innerMs) / 1000.0 - 0.03) << innerMs << " … " << outerMs << " ms";
    EXPECT_LE(seconds, double(outerMs) / 1000.0 + 0.03) << innerMs << " … " << outerMs << " ms";
    EXPECT_TRUE(info->startHostTime && info->endHostTime && *info->endHostTime > *info->startHostTime);
    EXPECT_FALSE(info->didOverflow);
    EXPECT_NEAR(loudestLevel.load(), 0.5, 0.02);
}

// On a server of its own: switching the shared server's default output would move streams other
// tests rely on.
TEST_F(SystemAudioCaptureTest, FollowsAChangeOfDefaultOutput)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.addSink(QStringLiteral("othersink"), 2));
    // Has to be in place before the capture is created and started, so that the capture reaches
    // the private server and not the shared one.
    const ScopedSoundServer scoped(server.address());
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, monoFloat, 0.5, 440, 0.5);
    SystemAudioCapture capture(track, {});
    capture.start();
    EXPECT_EQ(capture.currentSourceName(), QByteArray("speakers.monitor"));
    ASSERT_TRUE(server.control({QStringLiteral("set-default-sink"), QStringLiteral("othersink")}));
    const bool moved = waitUntil([&] { return capture.currentSourceName() == "othersink.monitor"; }, 5s);
    // Plays only after the move. The tone goes to othersink alone, so the peak checked at the end
    // can come only from the new source.
    const bool played = moved && server.play(QStringLiteral("othersink"), tone);
    processEventsFor(200ms);
    // The capture is stopped before the assertions below, since a failing ASSERT returns from the
    // test at once.
    const std::optional<TrackInfo> info = capture.stop();

    ASSERT_TRUE(moved);
    ASSERT_TRUE(played);
    ASSERT_TRUE(info);
    EXPECT_NEAR(peak(readAudioFile(track)), 0.5, 0.01);
}

TEST_F(SystemAudioCaptureTest, WithoutSoundServerStartFailsAndLeavesNoStream)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Points to a socket path in the temporary folder where nothing listens, so connecting fails
    // whether or not the machine runs a sound server.
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(folder.filePath(QStringLiteral("no-server"))).toUtf8());
    SystemAudioCapture capture(track, {});
    try {
        capture.start();
        ADD_FAILURE() << "no error";
    } catch (const RecordingError &error) {
        EXPECT_EQ(error.kind(), RecordingError::systemAudioUnavailable);
    }
    // A null value means the variable was not set, so it is removed again instead of being left
    // behind as an empty string. Later tests in this process need the old address back.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    EXPECT_FALSE(capture.isRunning());
    // A capture whose start failed has no track to report, so stop() returns an empty optional.
    EXPECT_FALSE(capture.stop());
}

TEST(PeakLevelTest, LoudestOfTheLookedAtSamples)
{
    const float quiet[] = {0.1f, -0.5f, 0.2f, 0.3f};
    const float loud[] = {1.5f, 0.0f};
    const std::int16_t lowest[] = {-32768, 0};
    // Two frames of two channels are four samples; the loudest by magnitude is -0.5, so the sign
    // must not count.
    EXPECT_FLOAT_EQ(peakLevel(quiet, 2, TrackAudioFormat{48000, 2, TrackAudioFormat::Sample::Float32}), 0.5f);
    // Float samples may exceed full scale; the level is capped, 1.5 giving 1.0.
    EXPECT_FLOAT_EQ(peakLevel(loud, 2, TrackAudioFormat{48000, 1, TrackAudioFormat::Sample::Float32}), 1.0f);
    // The magnitude of -32768 does not fit into 16 bits, so it has to be widened before the sign
    // is dropped.
    EXPECT_FLOAT_EQ(peakLevel(lowest, 2, TrackAudioFormat{48000, 1, TrackAudioFormat::Sample::Int16}), 1.0f);
    // With zero frames no sample is looked at, and the level is 0.
    EXPECT_FLOAT_EQ(peakLevel(quiet, 0, TrackAudioFormat{}), 0.0f);
}
