/*
 * Makes, plays and measures sound for the recording tests. Signals are generated frame by frame
 * through one block-wise libsndfile writer, played into a sink by an external player, and read
 * back whole as interleaved floats. The measuring functions work on those floats in frame units,
 * so the result of one, such as a burst's first loud frame, can bound the next, such as an excerpt
 * whose frequency is taken. Files that do not open and commands that fail show as empty values or
 * false, which the calling test has to check.
 */
#include "audiofixtures.h"

#include "core/applog.h"
#include "testsupport.h"

#include "recording/pulsecapturestream.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <cmath>
#include <numbers>

namespace quendel::test {

TrackInfo writeAudioFile(const QString &path, const TrackAudioFormat &format, std::size_t frames,
                         const std::function<float(std::size_t, int)> &sample)
{
    SF_INFO info{};
    info.samplerate = int(format.sampleRate);
    info.channels = format.channels;
    // The suffix test is case-sensitive, so "a.WAV" becomes a CAF file. A sample type other than
    // Float32 is stored as 16-bit PCM.
    info.format = (path.endsWith(QLatin1String(".wav")) ? SF_FORMAT_WAV : SF_FORMAT_CAF)
        | (format.sample == TrackAudioFormat::Sample::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file)
        return {};
    std::vector<float> block;
    // Blocks bound the memory for long files: 10000 frames go out as 4096, 4096 and 1808. The
    // callback gets the frame's place in the whole file, not in the block, so a tone's phase runs
    // on across block edges.
    for (std::size_t start = 0; start < frames; start += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, frames - start);
        block.resize(n * std::size_t(format.channels));
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < format.channels; ++c)
                block[i * std::size_t(format.channels) + std::size_t(c)] = sample(start + i, c);
        // The count is in frames, not samples; libsndfile converts the floats to the file's sample
        // type.
        sf_writef_float(file, block.data(), sf_count_t(n));
    }
    sf_close(file);
    TrackInfo track;
    track.filePath = path;
    track.format = format;
    track.totalFrames = frames;
    return track;
}

TrackInfo writeTone(const QString &path, const TrackAudioFormat &format, double seconds, double frequency,
                    double amplitude)
{
    const double rate = format.sampleRate;
    // Rounded, so that a product a hair below a whole number does not lose a frame to truncation.
    return writeAudioFile(path, format, std::size_t(std::llround(seconds * rate)), [=](std::size_t frame, int) {
        return float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(frame) / rate));
    });
}

AudioData readAudioFile(const QString &path)
{
    AudioData audio;
    SF_INFO info{};
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    // The empty result has no channels, for which frames() is 0, so the measuring functions find
    // nothing in it.
    if (!file)
        return audio;
    audio.sampleRate = info.samplerate;
    audio.channels = info.channels;
    audio.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(file, audio.samples.data(), info.frames);
    sf_close(file);
    return audio;
}

std::optional<AudioFileInfo> audioFileInfo(const QString &path)
{
    // libsndfile wants the format field zero when it opens a file for reading, hence the braces.
    SF_INFO info{};
    SNDFILE *file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    sf_close(file);
    return AudioFileInfo{info.format, info.channels, info.samplerate, info.frames};
}

float peak(const AudioData &audio, std::size_t first, std::size_t last, int channel)
{
    float loudest = 0;
    // Clips the SIZE_MAX default to the real length. A `first` at or past the end then leaves the
    // loop without a turn and the peak at 0.
    last = std::min(last, audio.frames());
    for (std::size_t frame = first; frame < last; ++frame)
        for (int c = 0; c < audio.channels; ++c)
            if (channel < 0 || c == channel)
                loudest = std::max(loudest, std::fabs(audio.sample(frame, c)));
    return loudest;
}

double toneFrequency(const AudioData &audio)
{
    // The median spacing of interpolated upward zero crossings: a hole the player left in a
    // captured tone makes a few long spacings, which the median ignores.
    std::vector<double> crossings;
    for (std::size_t i = 1; i < audio.frames(); ++i) {
        // Strict on one side only, so a sample of exactly 0 counts once: in -0.1, 0, 0.1 just the
        // first pair crosses. It also keeps b - a above zero for the division. With a = -0.25 and
        // b = 0.75 the crossing lies a quarter of a frame after a.
        const float a = audio.sample(i - 1), b = audio.sample(i);
        if (a < 0 && b >= 0)
            crossings.push_back(double(i - 1) + double(-a) / double(b - a));
    }
    // Three crossings give two spacings, the least this accepts; silence or a shorter tone returns
    // 0.
    if (crossings.size() < 3)
        return 0;
    std::vector<double> spacings;
    for (std::size_t i = 1; i < crossings.size(); ++i)
        spacings.push_back(crossings[i] - crossings[i - 1]);
    // Only the middle element has to be in its sorted place, so a partial sort will do. Spacings
    // of 100, 100 and 700 frames give 100, where their mean would be 300; at 48000 Hz that makes
    // 480 Hz.
    const auto middle = spacings.begin() + std::ptrdiff_t(spacings.size() / 2);
    std::nth_element(spacings.begin(), middle, spacings.end());
    return audio.sampleRate / *middle;
}

AudioData excerpt(const AudioData &audio, std::size_t first, std::size_t last)
{
    AudioData part = audio;
    // The end is clipped before the start, so a range past the end or a reversed one becomes
    // empty: [1200, 1500) of 1000 frames turns into [1000, 1000).
    last = std::min(last, audio.frames());
    first = std::min(first, last);
    part.samples.assign(audio.samples.begin() + std::ptrdiff_t(first * std::size_t(audio.channels)),
                        audio.samples.begin() + std::ptrdiff_t(last * std::size_t(audio.channels)));
    return part;
}

std::optional<std::size_t> firstFrameAbove(const AudioData &audio, float threshold, std::size_t from)
{
    // The frame returned counts from the start of the audio, not from `from`.
    for (std::size_t frame = from; frame < audio.frames(); ++frame)
        for (int c = 0; c < audio.channels; ++c)
            if (std::fabs(audio.sample(frame, c)) > threshold)
                return frame;
    return std::nullopt;
}

std::vector<ClickInMix> clicksInMix(const AudioData &mix, float half, float full, std::size_t joinWithin)
{
    // First pass: one part for each unbroken loud stretch. Tracks 3 frames apart whose clicks
    // overlap for 5 frames give overlapping 5 and halfHeight 6, twice the offset.
    std::vector<ClickInMix> parts;
    bool inside = false;
    for (std::size_t frame = 0; frame < mix.frames(); ++frame) {
        const float level = std::fabs(mix.sample(frame));
        const bool loud = level > half;
        if (loud && !inside)
            parts.push_back(ClickInMix{frame, 0, 0});
        inside = loud;
        // Relies on `full` not being below `half`: a frame above `full` is then loud too, and has
        // opened a part for back() to return.
        if (level > full)
            ++parts.back().overlapping;
        else if (loud)
            ++parts.back().halfHeight;
    }
    // A hole shows the tracks' offset at its edges once more: a click's offset is that of its widest part.
    std::vector<ClickInMix> clicks;
    // Second pass: the distance is taken from the start of the joined click, not of its latest
    // part. With joinWithin 100, parts at 0, 60 and 120 make two clicks, at 0 and 120; with 0
    // nothing is joined.
    for (const ClickInMix &part : parts) {
        if (!clicks.empty() && part.first < clicks.back().first + joinWithin) {
            clicks.back().overlapping += part.overlapping;
            clicks.back().halfHeight = std::max(clicks.back().halfHeight, part.halfHeight);
        } else {
            clicks.push_back(part);
        }
    }
    return clicks;
}

void writeToneBurst(const QString &path, const TrackAudioFormat &format, double silenceSeconds, double toneSeconds,
                    double frequency, double amplitude)
{
    const double rate = format.sampleRate;
    const auto silence = std::size_t(std::llround(silenceSeconds * rate));
    const auto tone = std::size_t(std::llround(toneSeconds * rate));
    // At 48000 Hz, 0.2 s of silence and 0.5 s of tone make 9600 + 24000 + 9600 frames. The sine's
    // phase starts with the burst, so its first frame is still 0 and a threshold is crossed
    // slightly later.
    writeAudioFile(path, format, 2 * silence + tone, [=](std::size_t frame, int) {
        if (frame < silence || frame >= silence + tone)
            return 0.0f;
        return float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(frame - silence) / rate));
    });
}

QString processTempPath(const QString &name)
{
    // The process id goes in front, so the name's suffix stays last, where writeAudioFile looks
    // for it.
    return QDir::temp().filePath(QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + name);
}

bool playInto(const QString &sink, const QString &path)
{
    // Destroying the QProcess kills a player that is still running when the wait gives up.
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, QStringLiteral("--latency-msec=20"), path});
    // The event loop keeps running meanwhile, for timers of the code under test.
    const bool ended = waitUntil([&] { return player.state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    const bool played = ended && player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
    // Why it failed, for the test's log: the sound server refusing, or a play that never ended.
    if (!played) {
        std::fprintf(stderr, "paplay into %s: %s, exit code %d: %s\n", qPrintable(sink),
                     ended ? "ended" : "still playing after 30 s", player.exitCode(),
                     player.readAllStandardError().constData());
    }
    return played;
}

namespace {

// Counts sound and silence alike. The count is atomic because the probe reads it while the stream
// is still running.
class FrameCounter : public PulseCaptureStream::Receiver {
public:
    void receive(const void *, std::uint32_t frameCount, std::uint64_t) override { frames += frameCount; }
    void receiveSilence(std::uint32_t frameCount, std::uint64_t) override { frames += frameCount; }
    std::atomic<std::uint64_t> frames{0};
};

} // namespace

bool monitorDeliversPromptly(const char *source)
{
    PulseCaptureStream::Options options;
    options.streamName = "Test probe";
    options.restoreId = "test-probe";
    options.format = TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32};
    options.source = PulseCaptureStream::Source::Named;
    options.sourceName = source;
    PulseCaptureStream stream(options);
    FrameCounter counter;
    try {
        stream.start(&counter);
    } catch (const std::exception &) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Read before the stop, so that frames handed over while stopping do not count. 300 ms are
    // worth 14400 frames and the threshold is 12000, or 250 ms, which leaves 50 ms for the stream
    // to get going.
    const std::uint64_t frames = counter.frames;
    // `counter` is declared after `stream` and so destroyed before it; the stream has to stop
    // using it first.
    stream.stop();
    return frames > 48000 * 250 / 1000;
}

bool runCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Blocks for up to 10 s without running the event loop, unlike playInto. A program that cannot
    // be started counts as failed.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

LoadedModule::LoadedModule(const QStringList &moduleAndArguments)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + moduleAndArguments);
    // pactl prints the new module's index and a line break. On failure the index stays empty,
    // which is what loaded() tests and what keeps the destructor from unloading anything.
    if (pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0)
        m_index = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

LoadedModule::~LoadedModule()
{
    if (loaded())
        runCommand(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_index});
}

} // namespace quendel::test
