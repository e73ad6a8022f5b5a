#pragma once

#include "core/serialworker.h"
#include "recording/audiosegmentrecording.h"
#include "recording/recordingdestination.h"
#include "recording/recordingsessioncontrolling.h"

#include <QFuture>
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
class SegmentedRecordingSessionController : public QObject, public RecordingSessionControlling {
    Q_OBJECT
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
    /// Throws `SegmentedRecordingError` (`notRecording`, `segmentFinalizationFailed`) or the
    /// cancellation error.
    QCoro::Task<void> pause() override;
    /// One segment is returned as it is; more are merged into a new dated file and deleted.
    /// Throws `SegmentedRecordingError` (`noAudioSegments`, the merge's), the pause's errors,
    /// `RecordingError::storageUnavailable` or the cancellation error.
    QCoro::Task<QString> finalize() override;
    QCoro::Task<void> discard() override;
    bool hasActiveRecorder() const override { return m_activeRecorder != nullptr; }

    /// The finished segment files, in recording order.
    QStringList pausedSegmentPaths() const { return m_pausedSegmentPaths; }

private:
    /// Deletes the files on the file queue.
    QFuture<void> removeFiles(const QStringList &paths);

    LevelHandler m_levelUpdateHandler;
    std::shared_ptr<AudioSegmentRecording> m_activeRecorder;
    QStringList m_pausedSegmentPaths;
    std::optional<QString> m_finalizedPath;
    quint64 m_generation = 0;
    std::optional<QFuture<QString>> m_finalization;
    DestinationFactory m_makeDestination;
    RecorderFactory m_makeRecorder;
    SerialWorker m_fileQueue{QStringLiteral("com.quendel.recording.segments")};
};

} // namespace quendel
