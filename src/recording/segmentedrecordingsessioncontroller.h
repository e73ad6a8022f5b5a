#pragma once

#include "core/serialworker.h"
#include "recording/audiosegmentrecording.h"
#include "recording/recordingdestination.h"
#include "recording/recordingerror.h"
#include "recording/recordingsessioncontrolling.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

/// One recording that can be paused and resumed any number of times: each stretch from a start
/// to a pause is a segment with its own recorder and mixed file; finalizing merges the segments
/// into one file. Lives on the main thread; merges and deletions run on a serial file queue.
/// Every discard starts a new generation, and an operation that finds the generation changed
/// after a wait cleans up what it got and throws the cancellation error.
///
/// Nothing recorded is given up lightly: a segment whose mix failed keeps its tracks and is mixed
/// at finalize; a segment that cannot be read then is left out (and logged) so the others can
/// still be sent; a segment whose sound server went away ends with what it captured.
class SegmentedRecordingSessionController : public QObject, public RecordingSessionControlling {
    Q_OBJECT
    /// Whether the current (or last) segment records a microphone.
    Q_PROPERTY(bool microphoneInUse READ microphoneInUse NOTIFY microphoneInUseChanged)
public:
    using DestinationFactory = std::function<RecordingDestination()>;
    using RecorderFactory = std::function<std::shared_ptr<AudioSegmentRecording>(LevelHandler)>;

    /// Without factories, destinations come from `RecordingDestination::make` and recorders are
    /// `CombinedAudioRecorder`s.
    explicit SegmentedRecordingSessionController(RecorderFactory makeRecorder = {},
                                                 DestinationFactory makeDestination = {},
                                                 QObject *parent = nullptr);
    ~SegmentedRecordingSessionController() override;

    void setLevelUpdateHandler(LevelHandler handler) override { m_levelUpdateHandler = std::move(handler); }

    /// Throws `SegmentedRecordingError::alreadyFinalized`, the cancellation error, or the
    /// recorder's start error. Returns at once while a segment records.
    QCoro::Task<void> start() override;
    /// Throws `SegmentedRecordingError` (`notRecording`, `segmentFinalizationFailed`),
    /// `StorageFullError` or the cancellation error.
    QCoro::Task<void> pause() override;
    /// One segment is returned as it is; more are merged into a new dated file and deleted.
    /// Throws `SegmentedRecordingError` (`noAudioSegments`, the merge's), the pause's errors,
    /// `RecordingError::storageUnavailable` or the cancellation error.
    QCoro::Task<QString> finalize() override;
    QCoro::Task<void> discard() override;
    bool hasActiveRecorder() const override { return m_activeRecorder != nullptr; }

    /// The finished segment files, in recording order (a segment still to be mixed by the path
    /// its mix will have).
    QStringList pausedSegmentPaths() const { return m_pausedSegmentPaths; }

    bool microphoneInUse() const { return m_microphoneInUse; }
    /// Why recording stopped by itself, after `recordingInterrupted`; none otherwise.
    std::optional<RecordingError> interruption() const { return m_interruption; }

Q_SIGNALS:
    void microphoneInUseChanged();
    /// Recording could not go on (see `interruption`); the segment has ended as if paused and
    /// keeps what was captured.
    void recordingInterrupted();

private:
    /// Deletes the files on the file queue.
    QFuture<void> removeFiles(const QStringList &paths);
    std::shared_ptr<AudioSegmentRecording> makeRecorder();
    QCoro::Task<void> endInterruptedSegment(std::shared_ptr<AudioSegmentRecording> recorder, RecordingError error);
    /// After `recorder` stopped without a file: keeps its tracks as a segment to mix later, when
    /// it left any. Returns whether it did.
    bool keepUnmixedSegment(AudioSegmentRecording &recorder);
    /// Throws why the segment that just ended kept nothing: a full disk, or else
    /// `segmentFinalizationFailed`.
    [[noreturn]] void throwSegmentLost() const;
    void setMicrophoneInUse(bool inUse);

    LevelHandler m_levelUpdateHandler;
    std::shared_ptr<AudioSegmentRecording> m_activeRecorder;
    QStringList m_pausedSegmentPaths;
    std::optional<QString> m_finalizedPath;
    quint64 m_generation = 0;
    std::optional<QFuture<QString>> m_finalization;
    /// Segments whose mix failed, by the path of their mix.
    QHash<QString, UnmixedSegment> m_unmixedSegments;
    /// Track files of those segments: they stay until the recording is discarded.
    QStringList m_keptTrackPaths;
    bool m_microphoneInUse = true;
    std::optional<RecordingError> m_interruption;
    DestinationFactory m_makeDestination;
    RecorderFactory m_makeRecorder;
    SerialWorker m_fileQueue{QStringLiteral("com.quendel.recording.segments")};
};

} // namespace quendel
