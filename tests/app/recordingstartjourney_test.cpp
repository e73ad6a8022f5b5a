// What is said from the moment the HUD says "Recording" is in the upload: the application against
// the demo stand-in and the test sound server, started from the toolbar, with a tone played into
// the output and one into the microphone the moment "Recording" shows.

#include "logcapture.h"
#include "recordingjourney.h"

#include <cmath>

using namespace quendel;
using namespace quendel::test;

namespace {

constexpr double toneSeconds = 1.5;
constexpr int rate = 48000;
constexpr std::size_t windowFrames = 480; // 10 ms

// The strength of `frequency` in each 10 ms window of mono `samples` (Goertzel).
std::vector<double> strengthOver(const std::vector<float> &samples, double frequency)
{
    std::vector<double> strengths;
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    for (std::size_t at = 0; at + windowFrames <= samples.size(); at += windowFrames) {
        double previous = 0, beforePrevious = 0;
        for (std::size_t i = at; i < at + windowFrames; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        strengths.push_back(std::sqrt(previous * previous + beforePrevious * beforePrevious
                                      - coefficient * previous * beforePrevious) / double(windowFrames));
    }
    return strengths;
}

// How long the tone of `frequency` sounds in `samples`: windows at half its loudest or more.
double secondsOfTone(const std::vector<float> &samples, double frequency)
{
    const std::vector<double> strengths = strengthOver(samples, frequency);
    const double loudest = strengths.empty() ? 0 : *std::max_element(strengths.begin(), strengths.end());
    if (loudest < 0.01)
        return 0;
    const auto windows = std::count_if(strengths.begin(), strengths.end(), [&](double s) { return s >= loudest / 2; });
    return double(windows) * double(windowFrames) / rate;
}

// Starts `paplay` playing `path` into `sink`.
std::unique_ptr<QProcess> startPlaying(const QString &sink, const QString &path)
{
    auto player = std::make_unique<QProcess>();
    player->start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, QStringLiteral("--latency-msec=20"), path});
    return player;
}

// The upload decoded by ffmpeg to mono float at 48 kHz.
std::vector<float> decode(const QByteArray &upload)
{
    QTemporaryDir folder;
    QFile sent(folder.filePath(QStringLiteral("sent.ogg")));
    EXPECT_TRUE(sent.open(QIODevice::WriteOnly));
    sent.write(upload);
    sent.close();
    const QString wave = folder.filePath(QStringLiteral("sent.wav"));
    EXPECT_TRUE(runCommand(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                                                      sent.fileName(), QStringLiteral("-ac"), QStringLiteral("1"),
                                                      QStringLiteral("-ar"), QString::number(rate),
                                                      QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), wave}));
    return readAudioFile(wave).samples;
}


// The default output made `sink` while it lives, the speakers again after.
class DefaultOutput {
public:
    explicit DefaultOutput(const QString &sink)
        : m_set(runCommand(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), sink}))
    {
    }
    ~DefaultOutput() { runCommand(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("speakers")}); }
    bool set() const { return m_set; }

private:
    bool m_set;
};

} // namespace

// Takes, the first after the application started: each plays a tone into the output and another
// into the microphone from the moment the HUD says "Recording", and both are in the upload whole.
// A capture whose first frame came after "Recording" showed loses the tone's first moments: on an
// output that was idle until the take began (a null sink of the test's own, without a player), the
// system audio's first second was gone.
TEST_F(RecordingJourneyTest, WhatIsPlayedFromTheMomentRecordingShowsIsInTheUploadWhole)
{
    const TrackAudioFormat format{48000.0, 2, TrackAudioFormat::Sample::Float32};
    QTemporaryDir tones;
    const QString systemTone = tones.filePath(QStringLiteral("output.wav"));
    const QString microphoneTone = tones.filePath(QStringLiteral("microphone.wav"));
    writeTone(systemTone, format, toneSeconds, 600.0, 0.3);
    writeTone(microphoneTone, format, toneSeconds, 1500.0, 0.3);
    const LoadedModule idle({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=idleoutput"),
                             QStringLiteral("rate=48000"), QStringLiteral("channels=2")});
    ASSERT_TRUE(idle.loaded());
    startApplication();

    int take = 0;
    for (const QString &output : {QStringLiteral("idleoutput"), QStringLiteral("speakers"), QStringLiteral("speakers")}) {
        SCOPED_TRACE("take " + std::to_string(take) + " on " + output.toStdString());
        const DefaultOutput defaultOutput(output);
        ASSERT_TRUE(defaultOutput.set());
        std::vector<std::unique_ptr<QProcess>> players;
        const LogCapture logged(LogCapture::OtherThreads::Include);
        const std::uint64_t pressed = hostTimeNanos();
        std::uint64_t shown = 0;
        const QMetaObject::Connection playing = QObject::connect(&model(), &RecordingViewModel::hudStateChanged, [&] {
            if (model().hudState() == State::Recording && players.empty()) {
                shown = hostTimeNanos();
                players.push_back(startPlaying(output, systemTone));
                players.push_back(startPlaying(QStringLiteral("micsink"), microphoneTone));
            }
        });
        recordFromToolbar();
        ASSERT_TRUE(waitUntil([&] {
            return players.size() == 2 && std::all_of(players.begin(), players.end(), [](const auto &player) {
                return player->state() == QProcess::NotRunning;
            });
        }, 30s));
        QObject::disconnect(playing);
        for (const auto &player : players)
            EXPECT_EQ(player->exitCode(), 0);
        clickInWindow(toolbarButton());
        ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
        sendFromHUD();

        const std::string context = "\"Recording\" showed " + std::to_string(double(shown - pressed) / 1e6)
            + " ms after the press\n" + logged.linesContaining(QStringLiteral("first frame")).join(QLatin1Char('\n')).toStdString();
        const QList<QByteArray> bodies = storedBodies();
        ASSERT_EQ(bodies.size(), ++take);
        const std::vector<float> sent = decode(bodies.last());
        // Give or take a window at each end, and the players' own start.
        EXPECT_GE(secondsOfTone(sent, 600.0), toneSeconds - 0.04) << context;
        EXPECT_GE(secondsOfTone(sent, 1500.0), toneSeconds - 0.04) << context;
    }
}
