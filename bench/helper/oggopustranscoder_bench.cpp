// Converting a 60-minute recording: the application's whole conversion step against ffmpeg run
// alone on the same file with the same arguments. The step should cost no more than ffmpeg does.

#include "recording/conversion/audioconversionsettings.h"
#include "recording/conversion/ffmpegarguments.h"
#include "recording/conversion/oggopustranscoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QString recordingPath;

QCoro::Task<QString> convertOnce(QString source, QString root)
{
    QCoro::Task<QString> conversion = quendel::OggOpusTranscoder::transcode(source, root);
    co_return co_await std::move(conversion);
}

void wholeConversionStep(benchmark::State &state)
{
    const QString root = QFileInfo(recordingPath).absolutePath();
    for (auto _ : state) {
        const QString output = QCoro::waitFor(convertOnce(recordingPath, root));
        state.PauseTiming();
        QFile::remove(output);
        state.ResumeTiming();
    }
}

void ffmpegAlone(benchmark::State &state)
{
    const QString output = QFileInfo(recordingPath).absolutePath() + QStringLiteral("/alone.ogg");
    const QStringList arguments = quendel::ffmpegArguments(recordingPath, QStringLiteral("wav"), output,
                                                           quendel::AudioConversionSettings::transcodeDefaults(),
                                                           quendel::FfmpegProgressLines::Off);
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.setStandardOutputFile(QProcess::nullDevice());
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
            state.SkipWithError("ffmpeg failed");
        state.PauseTiming();
        QFile::remove(output);
        state.ResumeTiming();
    }
}

BENCHMARK(wholeConversionStep)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(ffmpegAlone)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication app(argc, argv);

    // A 60-minute mono 48 kHz recording, as the recorder writes it, inside the storage root.
    const QString root = home.filePath(QStringLiteral("Quendel Recordings"));
    QDir().mkpath(root);
    recordingPath = root + QStringLiteral("/meeting.wav");
    QProcess make;
    make.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3600"),
                QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), recordingPath});
    if (!make.waitForFinished(-1) || make.exitCode() != 0) {
        std::fprintf(stderr, "could not write the recording\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
