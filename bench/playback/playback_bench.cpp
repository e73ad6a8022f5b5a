// Playback of a 12 s Ogg/Opus tone to its end, each side in a new process per round, in turns:
// - ours: the transcript player model with the reader's audio bar shown, as the window plays audio;
// - QMediaPlayer alone with a QAudioOutput, as its documentation shows, playing the same file.
// Each process measures its own CPU time, of every thread and of the main thread alone (where the views
// refresh), from the play command to the end of the media, and reports the media's length, which both
// sides must agree on. Min and median of each side and the ratios are printed; the goal is at most 1.3
// times QMediaPlayer alone, for the process and for its main thread. Run under
// scripts/with-test-services (it needs a PulseAudio server), in Release.

#include "../inturns.h"
#include "api/accesstokenproviding.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/readerpane/readeraudiobar.h"

#include <QApplication>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace quendel;

namespace {

constexpr int toneSeconds = 12;
constexpr int rounds = 7;
constexpr double cpuGoal = 1.3;

/// A local file needs no token.
class NoTokens : public AccessTokenProviding {
public:
    QCoro::Task<QString> validAccessToken() override { co_return QString(); }
    QCoro::Task<QString> refreshAccessToken(bool) override { co_return QString(); }
};

struct Played {
    double cpu = 0;
    double mainThreadCpu = 0;
    double wall = 0;
    qint64 mediaSeconds = -1;
};

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Measures from `start` to `finish`, printing "cpu main-thread-cpu wall media-seconds" for the parent.
class PlaybackMeter {
public:
    void start()
    {
        m_cpu = bench::cpuMilliseconds();
        m_threadCpu = threadCpuMilliseconds();
        m_wall.start();
    }
    void finish(double mediaSeconds)
    {
        std::printf("%.3f %.3f %.3f %lld\n", bench::cpuMilliseconds() - m_cpu, threadCpuMilliseconds() - m_threadCpu,
                    double(m_wall.nsecsElapsed()) / 1e6, static_cast<long long>(std::llround(mediaSeconds)));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

private:
    double m_cpu = 0;
    double m_threadCpu = 0;
    QElapsedTimer m_wall;
};

int playOurs(const QString &file)
{
    NoTokens tokens;
    QNetworkAccessManager network;
    TranscriptAudioPlayerViewModel model(tokens, network);
    ReaderAudioBar bar(model);
    bar.resize(900, 60);
    bar.show();
    PlaybackMeter meter;
    bool started = false;
    QObject::connect(&model, &TranscriptAudioPlayerViewModel::isPlayingChanged, &model, [&] {
        if (model.isPlaying())
            started = true;
        else if (started)
            meter.finish(model.duration());
    });
    // Measured from the play command on: the media loaded and the bar painted first, on both sides.
    bool scheduled = false;
    QObject::connect(&model, &TranscriptAudioPlayerViewModel::durationChanged, &model, [&] {
        if (model.duration() <= 0 || std::exchange(scheduled, true))
            return;
        QTimer::singleShot(200, &model, [&] {
            meter.start();
            model.togglePlayback();
        });
    });
    model.load(QUrl::fromLocalFile(file));
    return QCoreApplication::exec();
}

int playPeer(const QString &file)
{
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    PlaybackMeter meter;
    bool started = false;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &player, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) {
            meter.finish(double(player.duration()) / 1000.0);
        } else if (status == QMediaPlayer::LoadedMedia && !std::exchange(started, true)) {
            QTimer::singleShot(200, &player, [&] {
                meter.start();
                player.play();
            });
        }
    });
    player.setSource(QUrl::fromLocalFile(file));
    return QCoreApplication::exec();
}

Played playInChild(const QString &side, const QString &file)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--side"), side, file});
    if (!child.waitForFinished((toneSeconds * 4 + 30) * 1000) || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4)
        return {};
    return {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3].toLongLong()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--side"))
        return arguments.at(2) == QLatin1String("ours") ? playOurs(arguments.at(3)) : playPeer(arguments.at(3));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("tone.ogg"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=") + QString::number(toneSeconds), QStringLiteral("-c:a"),
                  QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("24k"), QStringLiteral("-y"), file});
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg made no tone\n");
        return 1;
    }

    const QString sides[] = {QStringLiteral("ours"), QStringLiteral("peer")};
    std::vector<double> cpu[2];
    std::vector<double> mainThreadCpu[2];
    std::vector<double> wall[2];
    qint64 lengths[2] = {-1, -1};
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int index = (turn + round) % 2;
            const Played played = playInChild(sides[index], file);
            if (played.mediaSeconds < 0) {
                std::fprintf(stderr, "the %s side did not play to the end\n", qPrintable(sides[index]));
                return 1;
            }
            cpu[index].push_back(played.cpu);
            mainThreadCpu[index].push_back(played.mainThreadCpu);
            wall[index].push_back(played.wall);
            lengths[index] = played.mediaSeconds;
        }
    }

    const bench::Side ours{"player model + audio bar", {}, 0, cpuGoal};
    const bench::Side peer{"QMediaPlayer alone", {}, 0, cpuGoal};
    std::printf("Playback of a %d s tone to its end, CPU of the whole process (%d rounds in turns)\n", toneSeconds,
                rounds);
    const bench::Side *named[] = {&ours, &peer};
    for (int index = 0; index < 2; ++index) {
        const bench::Timing cpuTiming = bench::timingOf(cpu[index]);
        const bench::Timing mainTiming = bench::timingOf(mainThreadCpu[index]);
        const bench::Timing wallTiming = bench::timingOf(wall[index]);
        std::printf("  %-26s CPU min %7.1f ms  median %7.1f ms  max %7.1f ms;  main thread min %7.1f ms  median %7.1f ms"
                    "  max %7.1f ms;  wall median %8.1f ms  media %lld s\n",
                    named[index]->name.c_str(), cpuTiming.minimum, cpuTiming.median, cpuTiming.maximum,
                    mainTiming.minimum, mainTiming.median, mainTiming.maximum, wallTiming.median,
                    static_cast<long long>(lengths[index]));
    }
    bench::printRatio("CPU ", ours, peer, bench::timingOf(cpu[0]), bench::timingOf(cpu[1]),
                      bench::roundRatios(cpu[0], cpu[1]), cpuGoal);
    bench::printRatio("main-thread CPU ", ours, peer, bench::timingOf(mainThreadCpu[0]),
                      bench::timingOf(mainThreadCpu[1]), bench::roundRatios(mainThreadCpu[0], mainThreadCpu[1]), cpuGoal);
    if (lengths[0] != lengths[1]) {
        std::printf("  MEDIA LENGTH MISMATCH: the sides played different lengths\n");
        return 1;
    }
    return 0;
}
