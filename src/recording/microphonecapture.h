#pragma once

#include "recording/pulsetrackcapture.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace quendel {

/// Records the default input as 16-bit mono 48 kHz into a CAF track through an
/// `AudioTrackWriter`, and every 50 ms reports the RMS level of the samples since the last report.
class MicrophoneCapture : public PulseTrackCapture {
public:
    using LevelHandler = std::function<void(float)>;

    /// `sourceName` records a named source instead of the default input. The capture gives up
    /// when the sound server stays away for `serverLossLimit`.
    MicrophoneCapture(QString filePath, LevelHandler levelHandler, QByteArray sourceName = {},
                      std::chrono::milliseconds serverLossLimit = PulseCaptureStream::defaultServerLossLimit);
    ~MicrophoneCapture() override;

    /// Starts recording; the meter runs on the calling thread, which needs an event loop.
    /// Returns whether a microphone is recorded: while the default input is no microphone but the
    /// monitor of an output, the track is silence until a microphone becomes the default input
    /// (see `setMicrophoneHandler`). Throws `RecordingError::microphoneDenied` when no input
    /// stream can be opened, or the writer's `RecordingError`.
    bool start();
    /// Stops recording and describes the finished track read back from its file; none when the
    /// capture never started or the file cannot be read. Call on the thread that started it.
    std::optional<TrackInfo> stop();

    static TrackAudioFormat trackFormat();

private:
    void didReceive(const void *frames, std::uint32_t frameCount) override;
    void didReceiveSilence(std::uint32_t frameCount) override;
    void meterTick();

    const LevelHandler m_levelHandler;
    std::unique_ptr<QTimer> m_meterTimer;
    std::atomic<double> m_sumOfSquares{0.0};
    std::atomic<std::uint64_t> m_sampleCount{0};
};

/// The level the meter shows for a mean square of full-scale-relative samples.
float rmsLevel(double sumOfSquares, std::uint64_t sampleCount);

} // namespace quendel
