// The two tracks kept in time through what moves a capture to another server or device, on sound
// servers of the tests' own: clicks that both tracks hear must lie at one place in the mix. Each
// case runs several times, as the faults it guards against showed only in some runs.

#include "audiofixtures.h"
#include "logcapture.h"
#include "privatesoundserver.h"
#include "recording/combinedaudiorecorder.h"
#include "recording/offlinealignmixer.h"
#include "recording/recordingdestination.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

constexpr int runs = 3;
constexpr std::size_t framesPerMs = 48;

// Clicks of `clickMs` at half scale, one every `everyMs`, the first after `everyMs / 2`.
QString writeClicks(const QTemporaryDir &folder, const char *name, int count, int everyMs, int clickMs)
{
    const QString path = folder.filePath(QString::fromUtf8(name));
    const std::size_t every = std::size_t(everyMs) * framesPerMs;
    const std::size_t click = std::size_t(clickMs) * framesPerMs;
    writeAudioFile(path, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, std::size_t(count) * every,
                   [=](std::size_t frame, int) { return (frame + every / 2) % every < click ? 0.5f : 0.0f; });
    return path;
}

// What the clicks of a mix say: where each is, and how far apart the tracks have it.
std::string describe(const std::vector<ClickInMix> &clicks)
{
    std::string text;
    for (const ClickInMix &click : clicks)
        text += " at " + std::to_string(click.first) + ": " + std::to_string(click.overlapping) + " full, "
            + std::to_string(click.halfHeight) + " half;";
    return text;
}

// Each click in both tracks, within `withinMs` of each other: an offset of d shows as 2 d frames of
// the click at half height.
void expectTogether(const std::vector<ClickInMix> &clicks, std::size_t expected, double withinMs,
                    const std::string &context)
{
    ASSERT_EQ(clicks.size(), expected) << describe(clicks) << "\n" << context;
    for (const ClickInMix &click : clicks) {
        EXPECT_GT(click.overlapping, 0u) << describe(clicks) << "\n" << context;
        EXPECT_LT(double(click.halfHeight) / 2 / double(framesPerMs), withinMs) << describe(clicks) << "\n" << context;
    }
}

// The tracks a recorder mixed, as it handed them to the mixer.
struct MixedTracks {
    std::optional<TrackInfo> system;
    std::optional<TrackInfo> microphone;

    CombinedAudioRecorder::Mixer mixer()
    {
        return [this](const std::optional<TrackInfo> &systemTrack, const std::optional<TrackInfo> &microphoneTrack,
                      const QString &output) {
            system = systemTrack;
            microphone = microphoneTrack;
            OfflineAlignMixer::mix(systemTrack, microphoneTrack, output);
        };
    }
};

class AlignmentTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(recordingsFolderPath()).removeRecursively(); }

    QTemporaryDir folder;
};

} // namespace

// The devices of a track's stretches, in order.
std::vector<std::string> devicesOf(const TrackInfo &track)
{
    std::vector<std::string> devices;
    for (const ClockSpan &span : track.clockSpans)
        devices.push_back(span.device.toStdString());
    return devices;
}

// The system audio follows the default output from the speakers to a desk's output, while the
// microphone records the default input throughout: every stretch of both tracks tells the device it
// came from, the first ones too. The streams become ready while they start, and their first
// devices were never noted, so no stretch of them could give its rate to a short stretch elsewhere.
TEST_F(AlignmentTest, EveryStretchOfBothTracksTellsItsDevice)
{
    PrivateSoundServer server;
    ASSERT_TRUE(server.start());
    const ScopedSoundServer scoped(server.address());
    ASSERT_TRUE(server.addSink(QStringLiteral("desk"), 2));
    MixedTracks tracks;
    CombinedAudioRecorder::Options options;
    options.mixer = tracks.mixer();
    CombinedAudioRecorder recorder({}, options);
    const LogCapture logged(LogCapture::OtherThreads::Include);

    await(recorder.start());
    processEventsFor(1000ms);
    ASSERT_TRUE(server.switchDefaultOutput(QStringLiteral("desk")));
    processEventsFor(5000ms); // past the switch's hold (3.5 s at most), so that the desk's stretch is one of its own
    ASSERT_TRUE(await(recorder.stop()));

    const std::string context = logged.text().toStdString();
    ASSERT_TRUE(tracks.system && tracks.microphone) << context;
    EXPECT_EQ(devicesOf(*tracks.system), (std::vector<std::string>{"speakers.monitor", "desk.monitor"})) << context;
    EXPECT_EQ(devicesOf(*tracks.microphone), std::vector<std::string>{"micsink.monitor"}) << context;
}

// The server is lost, back after a second, and lost again soon after, while the audio since it came
// back is still held: both tracks record the output, where a click is played before the first loss
// and one after the second. Ended early by the second loss, the hold placed its audio on the
// reports of its first moments, and the tracks came out up to 212 ms apart, one longer than the take.
TEST_F(AlignmentTest, TwoLossesInQuickSuccessionKeepTheTracksTogether)
{
    const QString click = writeClicks(folder, "click.wav", 1, 400, 100);
    for (const auto backFor : {1300ms, 500ms}) {
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(std::to_string(backFor.count()) + " ms, run " + std::to_string(run));
            PrivateSoundServer server;
            ASSERT_TRUE(server.start());
            const ScopedSoundServer scoped(server.address());
            MixedTracks tracks;
            CombinedAudioRecorder::Options options;
            options.microphoneSource = "speakers.monitor";
            options.mixer = tracks.mixer();
            // A loaded machine can take seconds to start a server: the take waits for it.
            options.serverLossLimit = 30s;
            CombinedAudioRecorder recorder({}, options);
            const LogCapture logged(LogCapture::OtherThreads::Include);

            await(recorder.start());
            processEventsFor(500ms);
            ASSERT_TRUE(server.play(QStringLiteral("speakers"), click));
            processEventsFor(300ms);
            server.kill();
            processEventsFor(1000ms);
            ASSERT_TRUE(server.restart(PrivateSoundServer::Wait::UntilInPlace));
            // Both captures are back on it before it goes again.
            ASSERT_TRUE(waitUntil(
                [&] { return logged.linesContaining(QStringLiteral("Reconnected")).size() == 2; }, 5s));
            const auto since = std::chrono::milliseconds((hostTimeNanos() - server.returnedAt()) / 1'000'000);
            processEventsFor(std::max(0ms, backFor - since));
            server.kill();
            processEventsFor(1000ms);
            ASSERT_TRUE(server.restart());
            processEventsFor(500ms);
            ASSERT_TRUE(server.play(QStringLiteral("speakers"), click));
            processEventsFor(3500ms); // past the last hold
            const std::uint64_t stopping = hostTimeNanos();
            const std::optional<QString> path = await(recorder.stop());
            const std::uint64_t stopped = hostTimeNanos();

            const std::string context = logged.text().toStdString();
            ASSERT_TRUE(path && tracks.system && tracks.microphone) << context;
            expectTogether(clicksInMix(readAudioFile(*path), 0.2f, 0.6f, 48000), 2, 20.0, context);
            for (const std::optional<TrackInfo> &track : {tracks.system, tracks.microphone}) {
                ASSERT_TRUE(track->startHostTime);
                const double end = double(*track->startHostTime) + double(track->totalFrames) / 48000.0 * 1e9;
                EXPECT_GT(end, double(stopping) - 100e6) << context;
                EXPECT_LT(end, double(stopped) + 20e6) << "ends " << (end - double(stopped)) / 1e6
                                                       << " ms after the stop\n" << context;
            }
        }
    }
}

// A headset appears, an output and a microphone, and the server makes both the defaults at once, as
// desktops do: the microphone's stream is moved onto a device that was idle until then, whose
// reports are off for seconds, and the system audio follows the output. The headset's microphone
// hears what the headset plays, so its clicks belong where the system audio has them; placed on
// the reports of the move's first half second, the microphone came 0.35 to 0.55 s early. Clicks
// follow within the move's hold, just after it and well after it.
TEST_F(AlignmentTest, AHeadsetMadeTheDefaultTheMomentItAppearsJoinsInPlace)
{
    const QString click = writeClicks(folder, "click.wav", 1, 200, 50);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        PrivateSoundServer server;
        ASSERT_TRUE(server.start());
        const ScopedSoundServer scoped(server.address());
        CombinedAudioRecorder recorder;
        const LogCapture logged(LogCapture::OtherThreads::Include);

        await(recorder.start());
        processEventsFor(1000ms);
        // A sink of its own defaults, which re-renders for a stream that joins; the output plays
        // into it, and its monitor is the microphone.
        for (const QStringList &command :
             {QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=headset"),
                          QStringLiteral("rate=48000"), QStringLiteral("channels=2")},
              QStringList{QStringLiteral("load-module"), QStringLiteral("module-remap-sink"), QStringLiteral("master=headset"),
                          QStringLiteral("sink_name=headsetout")},
              QStringList{QStringLiteral("set-default-source"), QStringLiteral("headset.monitor")},
              QStringList{QStringLiteral("set-default-sink"), QStringLiteral("headsetout")}})
            ASSERT_TRUE(server.control(command));
        for (const auto pause : {200ms, 700ms, 2500ms}) {
            processEventsFor(pause);
            ASSERT_TRUE(server.play(QStringLiteral("headsetout"), click));
        }
        processEventsFor(1000ms);
        EXPECT_EQ(server.sourceRecordedBy(QStringLiteral("Microphone")), QStringLiteral("headset.monitor"));
        EXPECT_EQ(server.sourceRecordedBy(QStringLiteral("System Audio")), QStringLiteral("headsetout.monitor"));
        const std::optional<QString> path = await(recorder.stop());

        ASSERT_TRUE(path);
        const std::string context = logged.text().toStdString();
        expectTogether(clicksInMix(readAudioFile(*path), 0.2f, 0.6f, 24000), 3, 20.0, context);
    }
}

// How long a round trip of the default output stays where: on the other output, and back on
// micsink before and after its click.
struct Dwell {
    std::chrono::milliseconds onOther;
    std::chrono::milliseconds beforeClick;
    std::chrono::milliseconds afterClick;
};

// Records while the default output goes from micsink, whose monitor the microphone records too (so
// a click played there is in both tracks), to `other` and back, `switches` times, with a click
// whenever it is back on micsink; the mix's path.
std::optional<QString> recordRoundTrips(PrivateSoundServer &server, const QString &other, const QString &click,
                                        int switches, Dwell dwell)
{
    if (!server.control({QStringLiteral("set-default-sink"), QStringLiteral("micsink")}))
        return std::nullopt;
    // Named: as the default output's monitor, the default input would be taken for no microphone.
    CombinedAudioRecorder::Options options;
    options.microphoneSource = "micsink.monitor";
    CombinedAudioRecorder recorder({}, options);
    await(recorder.start());
    bool played = server.systemAudioFollows(QStringLiteral("micsink"));
    processEventsFor(500ms);
    played = played && server.play(QStringLiteral("micsink"), click);
    for (int i = 1; i <= switches && played; ++i) {
        const bool back = i % 2 == 0;
        played = server.switchDefaultOutput(back ? QStringLiteral("micsink") : other);
        processEventsFor(back ? dwell.beforeClick : dwell.onOther);
        if (back)
            played = played && server.play(QStringLiteral("micsink"), click);
        if (back)
            processEventsFor(dwell.afterClick);
    }
    processEventsFor(1000ms); // the last switch's audio is placed at the stop, within its hold
    const std::optional<QString> path = await(recorder.stop());
    EXPECT_TRUE(played);
    return path;
}

// The system audio records micsink's monitor, as the microphone does: a click played there is in
// both tracks. The default output then goes to the speakers and back twelve times, one switch
// every 600 ms, each while the audio since the one before is still held, and the system audio
// follows it, connecting anew each time; whenever it is back on micsink a click is played. Every
// click lies at one place in both tracks, unless the switches shifted the system track (as sinks
// that re-render for a new stream did by up to 10 ms), the gap of a switch was placed on unsettled
// reports, or the short stretches between switches were put on another clock than the microphone's.
TEST_F(AlignmentTest, SwitchesOfTheDefaultOutputKeepTheTracksTogether)
{
    const QString click = writeClicks(folder, "click.wav", 1, 200, 50);
    constexpr int switches = 12;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        PrivateSoundServer server;
        ASSERT_TRUE(server.start());
        const ScopedSoundServer scoped(server.address());
        const LogCapture logged(LogCapture::OtherThreads::Include);
        const std::optional<QString> path =
            recordRoundTrips(server, QStringLiteral("speakers"), click, switches, Dwell{600ms, 0ms, 300ms});

        ASSERT_TRUE(path);
        const std::string context = logged.text().toStdString();
        expectTogether(clicksInMix(readAudioFile(*path), 0.2f, 0.6f, 24000), 1 + switches / 2, 5.0, context);
        EXPECT_EQ(logged.linesContaining(QStringLiteral("System Audio follows the default output to")).size(),
                  std::size_t(switches))
            << context;
    }
}

namespace {

// An output on a clock of its own, with the latency of a Bluetooth headset: a pipe sink, whose
// 64 KiB pipe holds 171 ms of 48 kHz stereo float (341 ms of 16-bit samples), drained by a thread
// at `rate` frames per second of the host clock.
class PipeOutput {
public:
    PipeOutput(PrivateSoundServer &server, const QString &name, const char *format, int bytesPerFrame, double rate)
        : m_fifo(m_folder.filePath(name))
    {
        m_loaded = server.control({QStringLiteral("load-module"), QStringLiteral("module-pipe-sink"),
                                   QStringLiteral("sink_name=") + name, QStringLiteral("file=") + m_fifo,
                                   QStringLiteral("format=") + QString::fromLatin1(format), QStringLiteral("rate=48000"),
                                   QStringLiteral("channels=2")});
        const int fifo = m_loaded ? ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY | O_NONBLOCK) : -1;
        m_loaded = fifo >= 0;
        if (!m_loaded)
            return;
        // A pipe sink writes only while something plays into it: a player of silence, as a meeting
        // would play, which follows the default output.
        m_player.setProcessEnvironment(server.clientEnvironment());
        m_player.setStandardInputFile(QStringLiteral("/dev/zero"));
        m_player.setStandardOutputFile(QProcess::nullDevice());
        m_player.setStandardErrorFile(QProcess::nullDevice());
        m_player.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("-d"), name,
                                                 QStringLiteral("--rate=48000"), QStringLiteral("--channels=2"),
                                                 QStringLiteral("--latency-msec=20")});
        m_drain = std::thread([this, fifo, bytesPerSecond = rate * bytesPerFrame] {
            std::vector<char> buffer(1 << 16);
            const auto begun = std::chrono::steady_clock::now();
            double drained = 0;
            while (!m_stop) {
                const double due = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count()
                    * bytesPerSecond;
                const auto wanted = std::size_t(std::clamp(due - drained, 0.0, double(buffer.size())));
                const ssize_t got = wanted > 0 ? ::read(fifo, buffer.data(), wanted) : 0;
                if (got > 0)
                    drained += double(got);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ::close(fifo);
        });
    }
    ~PipeOutput()
    {
        if (m_player.state() != QProcess::NotRunning) {
            m_player.kill();
            m_player.waitForFinished(5000);
        }
        m_stop = true;
        if (m_drain.joinable())
            m_drain.join();
    }
    bool loaded() const { return m_loaded; }

private:
    QTemporaryDir m_folder;
    QString m_fifo;
    bool m_loaded = false;
    QProcess m_player;
    std::atomic<bool> m_stop{false};
    std::thread m_drain;
};

} // namespace

// The system audio follows the default output between micsink, whose monitor the microphone
// records, and a headset-like output of another latency, twelve times: six round trips, a click
// played into micsink whenever it is back there. Switching from a high-latency output to a low one,
// the new stretch overlaps the old; placed after the stretch before it with at most 50 ms of that
// dropped, the system audio fell a tenth of a second further behind with every round trip, and the
// small steps each switch left added up over a take on an output off the machine's clock.
TEST_F(AlignmentTest, RoundTripsToAnOutputOfAnotherLatencyAndClockKeepTheTracksTogether)
{
    struct Case {
        const char *name;
        const char *format;
        int bytesPerFrame;
        double rate;
    };
    const QString click = writeClicks(folder, "click.wav", 1, 200, 50);
    constexpr int switches = 12;
    for (const Case &output : {Case{"171 ms", "float32le", 8, 48000.0}, Case{"171 ms at 48,015.2 Hz", "float32le", 8, 48015.2},
                               Case{"341 ms at 48,015.2 Hz", "s16le", 4, 48015.2}}) {
        SCOPED_TRACE(output.name);
        PrivateSoundServer server;
        ASSERT_TRUE(server.start());
        const ScopedSoundServer scoped(server.address());
        const PipeOutput headset(server, QStringLiteral("headset"), output.format, output.bytesPerFrame, output.rate);
        ASSERT_TRUE(headset.loaded());
        const LogCapture logged(LogCapture::OtherThreads::Include);
        // Past each switch's hold, so that every stretch is placed on its own settled reports.
        const std::optional<QString> path =
            recordRoundTrips(server, QStringLiteral("headset"), click, switches, Dwell{4000ms, 4000ms, 0ms});

        ASSERT_TRUE(path);
        const std::string context = logged.text().toStdString();
        expectTogether(clicksInMix(readAudioFile(*path), 0.2f, 0.6f, 24000), 1 + switches / 2, 5.0, context);
    }
}
