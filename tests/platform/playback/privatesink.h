#pragma once

// A null sink of the test's own on the test services' PulseAudio, so what this process plays can be
// recorded without the sound of tests running beside it; and the measures of a recorded tone.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

namespace quendel::test {

class PrivateSink {
public:
    static constexpr int sampleRate = 48'000;

    /// Loads the sink and keeps a low-latency stream playing silence into it (an idle null sink
    /// hands its monitor's recording over late). Unloaded again when destroyed.
    PrivateSink();
    ~PrivateSink();
    PrivateSink(const PrivateSink &) = delete;
    PrivateSink &operator=(const PrivateSink &) = delete;

    bool isReady() const { return m_module.has_value(); }
    const QString &name() const { return m_name; }

    /// Moves every stream this process plays to the sink; false when none appears within `patience`.
    bool takeStreamsOfThisProcess(std::chrono::milliseconds patience = std::chrono::seconds(10));

    /// Records the sink's monitor, mono 16-bit, until `stopRecording`.
    bool startRecording();
    /// The samples recorded, scaled to -1 … 1.
    std::vector<float> stopRecording();

private:
    QString m_name;
    std::optional<QString> m_module;
    QProcess m_keepAlive;
    QProcess m_recorder;
};

/// Where a tone sounds in a recording.
struct ToneMeasure {
    /// Seconds from the first to the last 10 ms that are louder than silence.
    double length = 0;
    /// The strongest frequency of the tone's middle half second, in Hz (±1 Hz).
    double frequency = 0;
};

ToneMeasure measureTone(const std::vector<float> &samples, int sampleRate = PrivateSink::sampleRate);

} // namespace quendel::test
