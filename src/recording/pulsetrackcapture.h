#pragma once

#include "recording/audiotrackwriter.h"
#include "recording/pulsecapturestream.h"

#include <functional>
#include <memory>

namespace quendel {

/// A sound server record stream written to a track file through an `AudioTrackWriter`: what the
/// system-audio and the microphone captures have in common.
class PulseTrackCapture : private PulseCaptureStream::Receiver {
public:
    /// Subclasses stop the track in their own destructor, while their receiving part still exists.
    ~PulseTrackCapture() override = default;

    bool isRunning() const { return m_stream != nullptr; }
    /// The source recorded now.
    QByteArray currentSourceName() const;
    bool recordsMicrophone() const { return m_stream && m_stream->recordsMicrophone(); }
    /// Called on the stream's thread when the sound server stayed away for good; set before
    /// `start`. The track keeps what came before.
    void setInterruptionHandler(std::function<void()> handler) { m_interruptionHandler = std::move(handler); }
    /// Called once, on the writer's thread, when the track file ended early (a failed write, a
    /// full disk); set before `start`. The file keeps what was written.
    void setWriteFailureHandler(AudioTrackWriter::FailureHandler handler) { m_writeFailureHandler = std::move(handler); }
    /// Called on the stream's thread when a microphone joins the track or leaves it; set before
    /// `start`.
    void setMicrophoneHandler(std::function<void(bool)> handler) { m_microphoneHandler = std::move(handler); }

protected:
    PulseTrackCapture(QString filePath, PulseCaptureStream::Options options);

    /// Stream options for a track named `streamName`, remembered by the server under `restoreId`,
    /// recording `sourceName` or, when that is empty, `defaultSource`.
    static PulseCaptureStream::Options streamOptions(const char *streamName, const char *restoreId,
                                                     const TrackAudioFormat &format,
                                                     PulseCaptureStream::Source defaultSource,
                                                     const QByteArray &sourceName,
                                                     std::chrono::milliseconds serverLossLimit);

    /// Creates the track file, then connects the stream. Throws the writer's `RecordingError`, or
    /// `PulseCaptureStream::StartError` after closing the (empty) file, which stays for the caller.
    void startTrack();
    /// Ends the stream, then completes the file.
    TrackInfo stopTrack();

    /// Audio the writer has just been handed, on the stream's thread.
    virtual void didReceive(const void *frames, std::uint32_t frameCount) = 0;
    virtual void didReceiveSilence(std::uint32_t frameCount) = 0;

    const QString m_filePath;
    const PulseCaptureStream::Options m_options;

private:
    void receive(const void *frames, std::uint32_t frameCount, std::uint64_t firstFrameTime) final;
    void receiveSilence(std::uint32_t frameCount, std::uint64_t firstFrameTime) final;
    void streamLost() final;
    void microphoneChanged(bool inUse) final;

    std::function<void()> m_interruptionHandler;
    AudioTrackWriter::FailureHandler m_writeFailureHandler;
    std::function<void(bool)> m_microphoneHandler;
    std::unique_ptr<AudioTrackWriter> m_writer;
    std::unique_ptr<PulseCaptureStream> m_stream;
};

} // namespace quendel
