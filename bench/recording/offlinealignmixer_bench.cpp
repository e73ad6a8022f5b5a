// Mixing one 60-minute segment: our offline mixer against `sox -m` on the same two track files
// (a 48 kHz float stereo system track and a 44.1 kHz 16-bit mono microphone track, so one needs
// resampling). Both write a 48 kHz float stereo file. The fixtures are made once, at start, in a
// temporary folder.

#include "recording/offlinealignmixer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace quendel;

constexpr int minutes = 60;

struct Fixture {
    QTemporaryDir folder;
    TrackInfo system;
    TrackInfo microphone;
    QString output() const { return folder.filePath(QStringLiteral("mix.wav")); }
};

Fixture *fixture = nullptr;

bool runSox(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("sox"), arguments) == 0;
}

bool makeFixture(Fixture &f)
{
    const QString seconds = QString::number(minutes * 60);
    f.system.filePath = f.folder.filePath(QStringLiteral("system.caf"));
    f.system.format = TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32};
    f.system.totalFrames = std::uint64_t(minutes) * 60 * 48000;
    f.system.startHostTime = 1'000'000'000;
    f.microphone.filePath = f.folder.filePath(QStringLiteral("mic.caf"));
    f.microphone.format = TrackAudioFormat{44100.0, 1, TrackAudioFormat::Sample::Int16};
    f.microphone.totalFrames = std::uint64_t(minutes) * 60 * 44100;
    f.microphone.startHostTime = 1'000'000'000;
    return runSox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                   QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-e"),
                   QStringLiteral("floating-point"), f.system.filePath, QStringLiteral("synth"), seconds,
                   QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.5")})
        && runSox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                   QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), f.microphone.filePath,
                   QStringLiteral("synth"), seconds, QStringLiteral("sine"), QStringLiteral("1000"),
                   QStringLiteral("vol"), QStringLiteral("0.5")});
}

void BM_OfflineAlignMixer(benchmark::State &state)
{
    for (auto _ : state)
        OfflineAlignMixer::mix(fixture->system, fixture->microphone, fixture->output());
    state.counters["output_MiB"] = double(QFileInfo(fixture->output()).size()) / (1024.0 * 1024.0);
}

void BM_SoxMix(benchmark::State &state)
{
    // sox mixes only inputs of one rate: the microphone track is resampled in a sox pipe.
    const QStringList arguments{QStringLiteral("-m"), QStringLiteral("-v"), QStringLiteral("0.70710677"),
                                fixture->system.filePath, QStringLiteral("-v"), QStringLiteral("0.70710677"),
                                QStringLiteral("|sox %1 -p rate 48000 channels 2").arg(fixture->microphone.filePath),
                                QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"),
                                QStringLiteral("32"), fixture->output()};
    for (auto _ : state) {
        if (!runSox(arguments))
            state.SkipWithError("sox failed");
    }
    state.counters["output_MiB"] = double(QFileInfo(fixture->output()).size()) / (1024.0 * 1024.0);
}

BENCHMARK(BM_OfflineAlignMixer)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SoxMix)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture made;
    if (!makeFixture(made)) {
        std::fprintf(stderr, "could not make the 60-minute fixture files with sox\n");
        return 1;
    }
    fixture = &made;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
