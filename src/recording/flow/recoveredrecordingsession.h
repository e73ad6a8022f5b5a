#pragma once

#include "recording/recordingsessioncontrolling.h"

#include <QString>

namespace quendel {

/// A recording left behind by an earlier run, as the recording view model sends it: already
/// finished into one file, which it finalizes to and deletes on discard. It cannot record more.
class RecoveredRecordingSession : public RecordingSessionControlling {
public:
    /// `span`: when the take ran, as its files tell.
    explicit RecoveredRecordingSession(QString path, std::optional<RecordedSpan> span = std::nullopt)
        : m_path(std::move(path))
        , m_span(std::move(span))
    {
    }

    QString path() const { return m_path; }

    void setLevelUpdateHandler(LevelHandler) override {}
    /// Throws `RecordingFlowError::missingSession`: there is no recorder behind it.
    QCoro::Task<void> start() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<QString> finalize() override;
    QCoro::Task<void> discard() override;
    bool hasActiveRecorder() const override { return false; }
    std::optional<RecordedSpan> recordedSpan() const override { return m_span; }

private:
    QString m_path;
    std::optional<RecordedSpan> m_span;
};

} // namespace quendel
