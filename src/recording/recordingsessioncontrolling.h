#pragma once

#include "recording/takerecord.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace quendel {

/// When a recording ran.
struct RecordedSpan {
    QDateTime start;
    QDateTime end;
};

/// How the recording view model drives a recording session that can be paused and resumed.
class RecordingSessionControlling {
public:
    using LevelHandler = std::function<void(float)>;

    virtual ~RecordingSessionControlling() = default;

    /// The input level, 0…1, reported on any thread; given to each segment at its start.
    virtual void setLevelUpdateHandler(LevelHandler handler) = 0;

    /// Starts (or resumes) recording a segment.
    virtual QCoro::Task<void> start() = 0;
    /// Ends the current segment and keeps its file.
    virtual QCoro::Task<void> pause() = 0;
    /// The one finished recording file.
    virtual QCoro::Task<QString> finalize() = 0;
    /// Ends the session without a result and deletes every file it made; never throws.
    virtual QCoro::Task<void> discard() = 0;
    /// Whether a segment's recorder is still held: a pause that failed may already have let go of it.
    virtual bool hasActiveRecorder() const = 0;
    /// When the recording ran, where the session knows it better than the view model's clock (a
    /// recording left behind by an earlier run).
    virtual std::optional<RecordedSpan> recordedSpan() const { return std::nullopt; }
    /// The account the recording was made as, once known; kept with the recording's files.
    virtual void setRecordingAccount(const RecordingAccount &) {}
    /// Who recorded it; none when that is not known (a recording of an earlier version).
    virtual std::optional<RecordingAccount> recordingAccount() const { return std::nullopt; }
};

} // namespace quendel
