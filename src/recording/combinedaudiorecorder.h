#pragma once

#include "core/serialworker.h"
#include "recording/audiosegmentrecording.h"
#include "recording/combinedinputlevel.h"
#include "recording/microphonecapture.h"
#include "recording/recordingdestination.h"
#include "recording/systemaudiocapture.h"

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace quendel {

/// How a `CombinedAudioRecorder` records, when not as by default.
struct CombinedAudioRecorderOptions {
    using Mixer = std::function<void(const std::optional<TrackInfo> &system,
                                     const std::optional<TrackInfo> &microphone, const QString &outputPath)>;

    /// Record these sources instead of the default output's monitor and the default input.
    QByteArray systemSource;
    QByteArray microphoneSource;
    /// `OfflineAlignMixer::mix` unless replaced.
    Mixer mixer;
    std::chrono::milliseconds serverLossLimit = PulseCaptureStream::defaultServerLossLimit;
};

/// Records one segment: the system audio and the microphone in parallel into two track files,
/// mixed offline into one WAVE file at stop. Combines both input levels into one, published on
/// every 4th report. Without a microphone (the default input is only the monitor of an output) it
/// records the system audio alone, and a microphone that comes during the segment joins it. When the sound server stays away, the interruption handler
/// hears of it once; the owner then stops the recorder as usual.
class CombinedAudioRecorder : public AudioSegmentRecording {
public:
    using LevelHandler = std::function<void(float)>;
    using Mixer = CombinedAudioRecorderOptions::Mixer;
    using Options = CombinedAudioRecorderOptions;

    explicit CombinedAudioRecorder(LevelHandler levelUpdateHandler = {}, Options options = {});
    ~CombinedAudioRecorder() override;

    QCoro::Task<QString> start(CancellationToken token = {}) override;
    QCoro::Task<std::optional<QString>> stop() override;
    std::optional<UnmixedSegment> takeUnmixedSegment() override;
    void setInterruptionHandler(InterruptionHandler handler) override;
    void setMicrophoneHandler(std::function<void(bool)> handler) override { m_microphoneHandler = std::move(handler); }
    bool microphoneInUse() const override { return m_microphoneInUse.load(); }

private:
    // Shared with the captures' threads, which may report after the recorder is gone.
    struct Interruption {
        InterruptionHandler handler;
        std::atomic<bool> reported{false};
        void report(std::shared_ptr<const Error> error);
    };

    QString startCapture();
    std::optional<QString> stopCapture(bool finalize);
    std::optional<QString> finishSession(const RecordingSession &session, const std::optional<TrackInfo> &system,
                                         const std::optional<TrackInfo> &microphone);

    Options m_options;
    // Shared with the captures' level handlers, which hold it weakly so a late report after the
    // recorder is gone is dropped.
    std::shared_ptr<CombinedInputLevel> m_levels;
    std::unique_ptr<SystemAudioCapturing> m_systemCapture;
    std::unique_ptr<MicrophoneCapture> m_micCapture;
    std::optional<RecordingSession> m_session;
    bool m_isRecording = false;
    std::atomic<bool> m_microphoneInUse{true};
    std::function<void(bool)> m_microphoneHandler;
    const std::shared_ptr<Interruption> m_interruption = std::make_shared<Interruption>();
    std::mutex m_unmixedLock;
    std::optional<UnmixedSegment> m_unmixed;
    // Last, so it finishes its queued blocks while the fields above still exist.
    SerialWorker m_captureQueue{QStringLiteral("io.tarnelo.quendel.recorder")};
};

} // namespace quendel
