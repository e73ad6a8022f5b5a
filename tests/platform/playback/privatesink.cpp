/*
 * Gives a test its own PulseAudio sink and measures the tone recorded from it, using the pactl,
 * pacat and parec tools. The constructor loads a null sink and keeps silence playing into it. A
 * test then moves this process's streams there, starts recording, plays, and hands the samples
 * from stopRecording to measureTone. A stream must exist before it can be moved, and be moved
 * before the sound to be measured starts.
 */
#include "privatesink.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <numbers>
#include <unistd.h>

namespace quendel::test {

namespace {

// Blocks until pactl ends. Failing to start, running past 10 s, crashing or a non-zero exit code
// all give nullopt, so callers test for a value: success may come with empty output.
std::optional<QString> pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// The indexes of the sink inputs whose client is this process.
QStringList streamsOfThisProcess()
{
    const std::optional<QString> listing = pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!listing)
        return {};
    QStringList indexes;
    // The closing quote belongs to the search text: without it, process 12 would also match the
    // streams of process 123.
    const QString pid = QStringLiteral("application.process.id = \"%1\"").arg(::getpid());
    static const QRegularExpression block(QStringLiteral("Sink Input #(\\d+)"));
    const QStringList blocks = listing->split(QStringLiteral("\n\n"));
    for (const QString &text : blocks) {
        const QRegularExpressionMatch match = block.match(text);
        if (match.hasMatch() && text.contains(pid))
            indexes.append(match.captured(1));
    }
    return indexes;
}

} // namespace

PrivateSink::PrivateSink()
    : m_name(QStringLiteral("quendel_private_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate()))
{
    m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=") + m_name,
                      QStringLiteral("rate=%1").arg(sampleRate), QStringLiteral("channels=1")});
    // pactl prints the new module's index with a line break. Trimmed, it can be passed back to
    // unload-module.
    if (m_module)
        m_module = m_module->trimmed();
    m_keepAlive.setStandardInputFile(QStringLiteral("/dev/zero"));
    m_keepAlive.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("-d"), m_name,
                                                QStringLiteral("--rate=%1").arg(sampleRate), QStringLiteral("--channels=1"),
                                                QStringLiteral("--latency-msec=20")});
}

PrivateSink::~PrivateSink()
{
    // The recorder and the silence player are attached to the sink, so they are stopped before its
    // module is unloaded.
    for (QProcess *process : {&m_recorder, &m_keepAlive}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5'000);
        }
    }
    if (m_module)
        pactl({QStringLiteral("unload-module"), *m_module});
}

bool PrivateSink::takeStreamsOfThisProcess(std::chrono::milliseconds patience)
{
    QStringList streams;
    // A stream may take a while to appear, so the listing is polled. The last one stays in streams
    // for the moves below.
    const bool found = waitUntil([&] { return !(streams = streamsOfThisProcess()).isEmpty(); }, patience);
    if (!found)
        return false;
    for (const QString &stream : std::as_const(streams))
        if (!pactl({QStringLiteral("move-sink-input"), stream, m_name}))
            return false;
    return true;
}

bool PrivateSink::startRecording()
{
    m_recorder.start(QStringLiteral("parec"), {QStringLiteral("-d"), m_name + QStringLiteral(".monitor"),
                                               QStringLiteral("--rate=%1").arg(sampleRate), QStringLiteral("--channels=1"),
                                               QStringLiteral("--format=s16le"), QStringLiteral("--latency-msec=20")});
    if (!m_recorder.waitForStarted(5'000))
        return false;
    // The recorder is listening once its first samples (the keep-alive's silence) arrive.
    return waitUntil([&] { return m_recorder.bytesAvailable() > 0; }, std::chrono::seconds(5));
}

std::vector<float> PrivateSink::stopRecording()
{
    m_recorder.terminate();
    m_recorder.waitForFinished(5'000);
    const QByteArray bytes = m_recorder.readAllStandardOutput();
    // Two bytes make one sample, and an odd byte at the end is dropped. Dividing by 32768 maps
    // -32768 to exactly -1.
    std::vector<float> samples(std::size_t(bytes.size() / 2));
    const auto *raw = reinterpret_cast<const qint16 *>(bytes.constData());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(raw[i]) / 32768.0f;
    return samples;
}

ToneMeasure measureTone(const std::vector<float> &samples, int sampleRate)
{
    const std::size_t window = std::size_t(sampleRate / 100);
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double energy = 0;
        for (std::size_t i = start; i < start + window; ++i)
            energy += double(samples[i]) * samples[i];
        // A 10 ms window, 480 samples at 48 kHz, counts as sound when its root mean square exceeds
        // 0.01 of full scale. Since last is the window's end, a single loud window measures 0.01
        // s. Quiet gaps between loud windows count towards the length.
        if (std::sqrt(energy / double(window)) > 0.01) {
            if (!first)
                first = start;
            last = start + window;
        }
    }
    if (!first)
        return {};
    ToneMeasure measure;
    measure.length = double(last - *first) / sampleRate;

    // The strongest frequency of the middle half second, by a Goertzel filter per whole Hz.
    const std::size_t span = std::size_t(sampleRate / 2);
    const std::size_t middle = (*first + last) / 2;
    // At 48 kHz this needs 12000 samples on either side of the middle. With fewer, the length is
    // still returned and the frequency stays 0.
    if (middle < span / 2 || middle + span / 2 > samples.size())
        return measure;
    const std::size_t begin = middle - span / 2;
    double strongest = 0;
    for (int frequency = 100; frequency <= 2000; ++frequency) {
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / sampleRate);
        double previous = 0;
        double beforePrevious = 0;
        for (std::size_t i = begin; i < begin + span; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        // The filter's last two states give the power at this frequency. Every candidate runs over
        // the same samples, so the powers compare directly, and a tie keeps the lower frequency.
        const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        if (power > strongest) {
            strongest = power;
            measure.frequency = frequency;
        }
    }
    return measure;
}

} // namespace quendel::test
