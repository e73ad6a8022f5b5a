// Mixing one long segment: our offline mixer against `sox -m` on the same two track files (a 48 kHz float
// stereo system track and a 44.1 kHz 16-bit mono microphone track, so one needs resampling), in turns,
// wall time and CPU time (user + system, child processes included) side by side. Every side writes a
// 48 kHz float stereo WAVE file of the same length; its frame count is the checksum.
//
// Equal work, and where it differs:
// - Resampling: ours converts 44.1 to 48 kHz (147 : 160) with its own polyphase FIR filter, a
//   Kaiser-windowed sinc: pass band to 80 % of the lower Nyquist rate, stop band from that Nyquist rate
//   on, at least 100 dB down (fine ratios, as a drifting clock's, go to libsamplerate's SRC_SINC_FASTEST:
//   80 % bandwidth, 97 dB SNR). sox is run twice: with its default `rate` quality (-h: 95 % bandwidth,
//   125 dB), and with `rate -l` (80 % bandwidth, 100 dB), the same quality as ours.
// - Channels: sox sums the two tracks channel by channel (the microphone copied into both channels), each
//   times 1/√2. Ours sums the loudest channel of each track times 1/√2 into both channels, and runs a
//   look-ahead limiter over the sum, which sox does not (it clips); the limiter's own time over the same
//   frames is measured and printed below the comparison.
//
// Usage: recording_bench [minutes, default 20] [rounds, default 3]

#include "../inturns.h"
#include "recording/offlinealignmixer.h"
#include "recording/peaklimiter.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <sndfile.h>

#include <cstdio>
#include <vector>

namespace {

using namespace quendel;

struct Fixture {
    QTemporaryDir folder;
    TrackInfo system;
    TrackInfo microphone;
    QString output() const { return folder.filePath(QStringLiteral("mix.wav")); }
};

bool runSox(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("sox"), arguments) == 0;
}

bool makeFixture(Fixture &f, int minutes)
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

qint64 framesOf(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file)
        return -1;
    sf_close(file);
    return info.samplerate == 48000 && info.channels == 2 ? qint64(info.frames) : -1;
}

// sox mixes only inputs of one rate: the microphone track is resampled and made two-channel in a sox pipe.
qint64 soxMix(const Fixture &f, const QString &rateOptions)
{
    const QStringList arguments{QStringLiteral("-m"), QStringLiteral("-v"), QStringLiteral("0.70710677"),
                                f.system.filePath, QStringLiteral("-v"), QStringLiteral("0.70710677"),
                                QStringLiteral("|sox %1 -p rate %2 48000 channels 2").arg(f.microphone.filePath, rateOptions),
                                QStringLiteral("-e"), QStringLiteral("floating-point"), QStringLiteral("-b"),
                                QStringLiteral("32"), f.output()};
    return runSox(arguments) ? framesOf(f.output()) : -1;
}

// The limiter's share of our side: the same frames through it, in the blocks the mixer uses.
double limiterMilliseconds(std::uint64_t frames)
{
    PeakLimiter limiter(960);
    std::vector<float> input(2048, 0.5f);
    std::vector<float> output(2048);
    const double before = bench::cpuMilliseconds();
    for (std::uint64_t done = 0; done < frames; done += input.size())
        limiter.process(input.data(), input.size(), output.data());
    limiter.finish(output.data());
    return bench::cpuMilliseconds() - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    Fixture fixture;
    if (!makeFixture(fixture, minutes)) {
        std::fprintf(stderr, "could not make the fixture files with sox\n");
        return 1;
    }
    const int result = bench::compareInTurns(
        "Mixing a " + std::to_string(minutes) + "-minute segment (48 kHz float stereo + 44.1 kHz 16-bit mono)",
        {
            {"offline mixer (polyphase FIR, 80 %, 100 dB)",
             [&] {
                 OfflineAlignMixer::mix(fixture.system, fixture.microphone, fixture.output());
                 return framesOf(fixture.output());
             }},
            {"sox -m, default rate (-h: 95 %, 125 dB)", [&] { return soxMix(fixture, QString()); }, 0.5, 1.0},
            {"sox -m, rate -l (80 %, 100 dB)", [&] { return soxMix(fixture, QStringLiteral("-l")); }, 0.5, 1.0},
        },
        rounds, bench::Cpu::compared);
    std::printf("  look-ahead limiter alone over the same frames (ours only): CPU %.1f ms\n",
                limiterMilliseconds(fixture.system.totalFrames));
    return result;
}
