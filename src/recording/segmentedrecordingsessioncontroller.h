#pragma once

#include "core/clock.h"
#include "core/serialworker.h"
#include "recording/audiosegmentrecording.h"
#include "recording/recordingdestination.h"
#include "recording/recordingerror.h"
#include "recording/recordingsessioncontrolling.h"
#include "recording/takerecord.h"

#include <QFuture>
#include <QPromise>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

/// One recording that can be paused and resumed any number of times: each stretch from a start
/// to a pause is a segment with its own recorder and mixed file; finalizing merges the segments
/// into one file, which keeps the first segment's name (dated when the take began). The take writes
/// a `TakeRecord` beside its segments, so that a take left behind is recovered whole and alone.
/// Lives on the main thread; merges and deletions run on a serial file queue.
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
    using RecorderFactory = std::function<std::shared_ptr<AudioSegmentRecording>(LevelHandler)>;

    /// Without a factory, recorders are `CombinedAudioRecorder`s; `clock` (default the system's)
    /// dates the take.
    explicit SegmentedRecordingSessionController(RecorderFactory makeRecorder = {}, Clock *clock = nullptr,
                                                 QObject *parent = nullptr);
    ~SegmentedRecordingSessionController() override;

    void setLevelUpdateHandler(LevelHandler handler) override { m_levelUpdateHandler = std::move(handler); }

    /// Throws `SegmentedRecordingError::alreadyFinalized`, the cancellation error, or the
    /// recorder's start error. Returns at once while a segment records.
    QCoro::Task<void> start() override;
    /// Throws `SegmentedRecordingError` (`notRecording`, `segmentFinalizationFailed`),
    /// `StorageFullError` or the cancellation error.
    QCoro::Task<void> pause() override;
    /// One segment is returned as it is; more are joined into the first one's name and the others
    /// deleted. A finalize issued while one runs shares its outcome. Throws `SegmentedRecordingError`
    /// (`noAudioSegments`, the merge's), the pause's errors or the cancellation error.
    QCoro::Task<QString> finalize() override;
    /// Deletes the take's record with its files.
    QCoro::Task<void> discard() override;
    bool hasActiveRecorder() const override { return m_activeRecorder != nullptr; }
    /// Kept in the take's record from the first segment on.
    void setRecordingAccount(const RecordingAccount &account) override;
    std::optional<RecordingAccount> recordingAccount() const override { return m_take.account; }

    /// Where the take's record lies; empty before its first segment started.
    QString takeRecordPath() const { return m_takeRecordPath; }

    /// The finished segment files, in recording order (a segment still to be mixed by the path
    /// its mix will have).
    QStringList pausedSegmentPaths() const { return m_pausedSegmentPaths; }

    bool microphoneInUse() const { return m_microphoneInUse; }
    /// Why recording stopped by itself, after `recordingInterrupted`; none otherwise.
    std::shared_ptr<const Error> interruption() const { return m_interruption; }

Q_SIGNALS:
    void microphoneInUseChanged();
    /// Recording could not go on (see `interruption`); the segment has ended as if paused and
    /// keeps what was captured.
    void recordingInterrupted();

private:
    /// The finalization that every finalize waits for: the pause, the mixes still owed and the
    /// join. Always settles `outcome`; its path even when a discard came meanwhile, so that the
    /// discard deletes the file.
    QCoro::Task<void> runFinalization(std::shared_ptr<QPromise<QString>> outcome);
    QCoro::Task<QString> finalizeSegments();
    /// Adds a started segment to the take's record (made with the first).
    void recordSegment(const QString &segmentPath);
    /// Takes the segment that just ended with nothing kept out of the record.
    void forgetLastSegment();
    /// Writes the take's record, on the file queue.
    void saveTakeRecord();
    /// Deletes the files on the file queue.
    QFuture<void> removeFiles(const QStringList &paths);
    std::shared_ptr<AudioSegmentRecording> makeRecorder();
    QCoro::Task<void> endInterruptedSegment(std::shared_ptr<AudioSegmentRecording> recorder,
                                            std::shared_ptr<const Error> error);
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
    std::shared_ptr<const Error> m_interruption;
    RecorderFactory m_makeRecorder;
    Clock &m_clock;
    /// When the first start was asked for: the take's start.
    QDateTime m_startedAt;
    TakeRecord m_take;
    QString m_takeRecordPath;
    SerialWorker m_fileQueue{QStringLiteral("com.quendel.recording.segments")};
};

} // namespace quendel
