#pragma once

#include "core/serialworker.h"
#include "recording/audiosegmentrecording.h"
#include "recording/combinedinputlevel.h"
#include "recording/microphonecapture.h"
#include "recording/recordingdestination.h"
#include "recording/systemaudiocapture.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

/// Records one segment: the system audio and the microphone in parallel into two track files,
/// mixed offline into one WAVE file at stop. Combines both input levels into one, published on
/// every 4th report.
class CombinedAudioRecorder : public AudioSegmentRecording {
public:
    using LevelHandler = std::function<void(float)>;
    using Mixer = std::function<void(const std::optional<TrackInfo> &system,
                                     const std::optional<TrackInfo> &microphone, const QString &outputPath)>;

    struct Options {
        /// Record these sources instead of the default output's monitor and the default input.
        QByteArray systemSource;
        QByteArray microphoneSource;
        /// `OfflineAlignMixer::mix` unless replaced.
        Mixer mixer;
    };

    explicit CombinedAudioRecorder(LevelHandler levelUpdateHandler = {}, Options options = {});
    ~CombinedAudioRecorder() override;

    QCoro::Task<QString> start(CancellationToken token = {}) override;
    QCoro::Task<std::optional<QString>> stop() override;

private:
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
    // Last, so it finishes its queued blocks while the fields above still exist.
    SerialWorker m_captureQueue{QStringLiteral("io.tarnelo.quendel.recorder")};
};

} // namespace quendel
