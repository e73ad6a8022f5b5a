#pragma once

#include "recording/pulsetrackcapture.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

/// What the two-track recorder needs of a system-audio capture.
class SystemAudioCapturing {
public:
    virtual ~SystemAudioCapturing() = default;
    /// Throws `RecordingError`.
    virtual void start() = 0;
    virtual std::optional<TrackInfo> stop() = 0;
};

/// Records everything the computer plays (the monitor of the default output, which it follows
/// when the default output changes) as float32 stereo 48 kHz into a CAF track through an
/// `AudioTrackWriter`. Every 8th buffer reports a peak level on the audio thread.
class SystemAudioCapture : public SystemAudioCapturing, public PulseTrackCapture {
public:
    using LevelHandler = std::function<void(float)>;

    /// `sourceName` records a named source instead of the default output's monitor. The capture
    /// gives up when the sound server stays away for `serverLossLimit`.
    SystemAudioCapture(QString filePath, LevelHandler levelHandler, QByteArray sourceName = {},
                       std::chrono::milliseconds serverLossLimit = PulseCaptureStream::defaultServerLossLimit);
    ~SystemAudioCapture() override;

    /// Throws `RecordingError`: `systemAudioUnavailable` without a sound server or output,
    /// `screenCaptureDenied` when the server refuses the stream, or the writer's error.
    void start() override;
    /// The track, or none when the capture is not running.
    std::optional<TrackInfo> stop() override;

    static TrackAudioFormat trackFormat();

private:
    void didReceive(const void *frames, std::uint32_t frameCount) override;
    void didReceiveSilence(std::uint32_t) override {}

    const LevelHandler m_levelHandler;
    std::uint32_t m_callbackCounter = 0;
};

/// The loudest of about `sampleBudget` evenly spaced samples of the first channel's buffer of
/// interleaved float32 or int16 audio, in 0…1.
float peakLevel(const void *frames, std::uint32_t frameCount, const TrackAudioFormat &format, int sampleBudget = 32);

} // namespace quendel
