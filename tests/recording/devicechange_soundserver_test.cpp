// The recorder while devices come and go, on a sound server of the test's own: what the system
// track holds is read from the mixed file.

#include "audiofixtures.h"
#include "logcapture.h"
#include "privatesoundserver.h"
#include "recording/combinedaudiorecorder.h"
#include "recording/recordingdestination.h"
#include "recording/segmentedrecordingsessioncontroller.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

const TrackAudioFormat stereoFloat{48000.0, 2, TrackAudioFormat::Sample::Float32};
const TrackAudioFormat monoFloat{48000.0, 1, TrackAudioFormat::Sample::Float32};
constexpr float gain = 0.70710677f;

std::size_t frameAt(std::uint64_t time, std::uint64_t origin)
{
    return time > origin ? std::size_t(double(time - origin) / 1e9 * 48000.0) : 0;
}

// A headset comes: its microphone (here the monitor of a sink of its own, which the test speaks
// into) becomes the default input.
bool plugInHeadset(PrivateSoundServer &server)
{
    return server.addSink(QStringLiteral("headset"), 1)
        && server.control({QStringLiteral("set-default-source"), QStringLiteral("headset.monitor")});
}

class NoMicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(recordingsFolderPath()).removeRecursively();
        ASSERT_TRUE(server.start());
        writeTone(output, stereoFloat, 8.0, 440, 0.5);
        writeTone(headset, monoFloat, 8.0, 880, 0.5);
    }

    // The part of the mix from `from` to `to` holds the output's tone alone: its pitch, at its
    // level (the headset's tone on top would raise it, in its place it would double the pitch).
    static void expectOutputToneAlone(const AudioData &mix, std::size_t from, std::size_t to, const char *when)
    {
        ASSERT_LT(from + 9600, std::min(to, mix.frames())) << when;
        const AudioData part = excerpt(mix, from, std::min(to, mix.frames()));
        EXPECT_NEAR(toneFrequency(part), 440.0, 440.0 * 0.15) << when;
        EXPECT_NEAR(peak(part), 0.5 * gain, 0.03) << when;
    }

    QTemporaryDir folder;
    QString output = folder.filePath(QStringLiteral("output.wav"));
    QString headset = folder.filePath(QStringLiteral("headset.wav"));
    PrivateSoundServer server{PrivateSoundServer::Input::OutputMonitorOnly};
    ScopedSoundServer scoped{server.address()};
};

} // namespace

// With no microphone the default input is the output's monitor, which the system audio records.
// A headset that becomes the default input 3 s into the take takes nothing from the system audio
// (the sound server would move a stream on the default input along to it): its microphone joins
// the take beside the output's tone.
TEST_F(NoMicrophoneTest, HeadsetThatBecomesTheDefaultInputLeavesTheSystemAudioOnTheOutput)
{
    CombinedAudioRecorder recorder;
    const LogCapture logged(LogCapture::OtherThreads::Include);
    await(recorder.start());
    const std::uint64_t started = hostTimeNanos();
    EXPECT_FALSE(recorder.microphoneInUse());
    const std::unique_ptr<QProcess> playing = server.startPlaying(QStringLiteral("speakers"), output);
    processEventsFor(3000ms);
    ASSERT_TRUE(plugInHeadset(server));
    const std::uint64_t plugged = hostTimeNanos();
    const std::unique_ptr<QProcess> speaking = server.startPlaying(QStringLiteral("headset"), headset);
    processEventsFor(500ms);
    const QString recorded = server.sourceRecordedBy(QStringLiteral("System Audio"));
    processEventsFor(2500ms);
    const std::uint64_t stopping = hostTimeNanos();
    const std::optional<QString> path = await(recorder.stop());

    EXPECT_EQ(recorded, QStringLiteral("speakers.monitor"));
    ASSERT_TRUE(path);
    const AudioData mix = readAudioFile(*path);
    const std::optional<std::size_t> first = firstFrameAbove(mix, 0.1f);
    ASSERT_TRUE(first);
    expectOutputToneAlone(mix, *first + 2400, frameAt(plugged, started), "before the headset came");
    EXPECT_GT(peak(mix, frameAt(plugged, started) + 9600, frameAt(stopping, started) - 4800), 0.5 * gain + 0.2)
        << "the headset's microphone is not in the mix\n" << logged.text().toStdString();
    EXPECT_TRUE(recorder.microphoneInUse());
    EXPECT_TRUE(logged.linesContaining(QStringLiteral("follows the default output")).isEmpty())
        << logged.text().toStdString();
}

// A microphone loaded mid-segment, with nothing else playing: its tone is in that segment's mix from
// within half a second of its arrival, and the session says a microphone is in use (the notice
// "No microphone found" goes with that). Decided once at the segment's start, it was missing
// until the next segment.
TEST_F(NoMicrophoneTest, MicrophoneLoadedMidSegmentJoinsThatSegment)
{
    SegmentedRecordingSessionController controller;
    const LogCapture logged(LogCapture::OtherThreads::Include);
    await(controller.start());
    const std::uint64_t started = hostTimeNanos();
    EXPECT_FALSE(controller.microphoneInUse());
    processEventsFor(2000ms);
    const std::uint64_t loading = hostTimeNanos();
    ASSERT_TRUE(server.control({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                QStringLiteral("source_name=headsetmic"), QStringLiteral("rate=48000"),
                                QStringLiteral("frequency=880")}));
    ASSERT_TRUE(server.control({QStringLiteral("set-default-source"), QStringLiteral("headsetmic")}));
    const std::uint64_t arrived = hostTimeNanos();
    ASSERT_TRUE(waitUntil([&] { return controller.microphoneInUse(); }, 5s)) << logged.text().toStdString();
    processEventsFor(2000ms);
    const QString path = await(controller.finalize());

    const AudioData mix = readAudioFile(path);
    EXPECT_LT(peak(mix, 0, frameAt(loading, started)), 1e-3f) << "heard before it came";
    const std::optional<std::size_t> heard = firstFrameAbove(mix, 0.05f);
    ASSERT_TRUE(heard) << logged.text().toStdString();
    EXPECT_LT(double(*heard), double(frameAt(arrived, started)) + 0.5 * 48000)
        << "heard " << (double(*heard) - double(frameAt(arrived, started))) / 48.0 << " ms after it came\n"
        << logged.text().toStdString();
    EXPECT_NEAR(toneFrequency(excerpt(mix, *heard + 4800, *heard + 4800 + 24000)), 880.0, 880.0 * 0.15);
    await(controller.discard());
}

// The server restarts mid-take and comes back without the headset; the headset becomes the
// default input only after the capture has reconnected: the system audio stays on the output, and
// the headset's microphone joins.
TEST_F(NoMicrophoneTest, HeadsetSetAsDefaultInputAfterARestartLeavesTheSystemAudioOnTheOutput)
{
    CombinedAudioRecorder recorder;
    const LogCapture logged(LogCapture::OtherThreads::Include);
    await(recorder.start());
    const std::uint64_t started = hostTimeNanos();
    processEventsFor(1000ms);
    server.kill();
    processEventsFor(500ms);
    ASSERT_TRUE(server.restart());
    ASSERT_TRUE(waitUntil([&] { return !logged.linesContaining(QStringLiteral("Reconnected System Audio")).isEmpty(); },
                          15s));
    processEventsFor(500ms);
    ASSERT_TRUE(plugInHeadset(server));
    const std::uint64_t plugged = hostTimeNanos();
    const std::unique_ptr<QProcess> speaking = server.startPlaying(QStringLiteral("headset"), headset);
    const std::unique_ptr<QProcess> playing = server.startPlaying(QStringLiteral("speakers"), output);
    processEventsFor(500ms);
    const QString recorded = server.sourceRecordedBy(QStringLiteral("System Audio"));
    processEventsFor(3500ms);
    const std::uint64_t stopping = hostTimeNanos();
    const std::optional<QString> path = await(recorder.stop());

    EXPECT_EQ(recorded, QStringLiteral("speakers.monitor"));
    ASSERT_TRUE(path);
    const AudioData mix = readAudioFile(*path);
    const std::optional<std::size_t> first = firstFrameAbove(mix, 0.1f, frameAt(plugged, started));
    ASSERT_TRUE(first) << logged.text().toStdString();
    // The output's tone, and the headset's microphone beside it.
    EXPECT_GT(peak(mix, *first + 9600, frameAt(stopping, started) - 4800), 0.5 * gain + 0.2)
        << logged.text().toStdString();
}

// The microphone is unplugged mid-take; with no microphone left, the output's monitor becomes the
// default input and the server moves the microphone's stream onto it. Recorded there, the output's
// tone would be in the mix twice, past full scale; the microphone records silence instead.
TEST(MicrophoneUnpluggedTest, MicrophoneMovedOntoTheOutputsMonitorRecordsSilence)
{
    QDir(recordingsFolderPath()).removeRecursively();
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const ScopedSoundServer scoped(server.address());
    QTemporaryDir folder;
    const QString loud = folder.filePath(QStringLiteral("loud.wav"));
    writeTone(loud, stereoFloat, 4.0, 440, 0.9);
    CombinedAudioRecorder recorder;
    const LogCapture logged(LogCapture::OtherThreads::Include);

    await(recorder.start());
    const std::uint64_t started = hostTimeNanos();
    ASSERT_TRUE(recorder.microphoneInUse());
    const std::unique_ptr<QProcess> playing = server.startPlaying(QStringLiteral("speakers"), loud);
    processEventsFor(1500ms);
    ASSERT_TRUE(server.removeSink(QStringLiteral("micsink")));
    const std::uint64_t unplugged = hostTimeNanos();
    ASSERT_TRUE(waitUntil([&] { return server.sourceRecordedBy(QStringLiteral("Microphone")) == QStringLiteral("speakers.monitor"); },
                          5s));
    processEventsFor(2000ms);
    const std::uint64_t stopping = hostTimeNanos();
    const std::optional<QString> path = await(recorder.stop());

    ASSERT_TRUE(path);
    const AudioData mix = readAudioFile(*path);
    // Once the move has been seen (within a few hundred milliseconds), one copy of the tone.
    const std::size_t from = frameAt(unplugged, started) + 24000;
    const std::size_t to = std::min(mix.frames(), frameAt(stopping, started) - 4800);
    ASSERT_LT(from + 9600, to);
    EXPECT_NEAR(peak(mix, from, to), 0.9 * gain, 0.03) << logged.text().toStdString();
    EXPECT_EQ(logged.linesContaining(QStringLiteral("the monitor of the default output; it records silence")).size(), 1)
        << logged.text().toStdString();
}
