#pragma once

#include "recording/recordingsessioncontrolling.h"

#include <QString>

namespace quendel {

/// A recording left behind by an earlier run, as the recording view model sends it: already
/// finished into one file, which it finalizes to and deletes, with its take's record, on discard.
/// It cannot record more.
class RecoveredRecordingSession : public RecordingSessionControlling {
public:
    /// `span`: when the take ran, as its files tell; `takeRecordPath` and `account`: its record and
    /// who recorded it, none for a recording of an earlier version.
    explicit RecoveredRecordingSession(QString path, std::optional<RecordedSpan> span = std::nullopt,
                                       QString takeRecordPath = {}, std::optional<RecordingAccount> account = {})
        : m_path(std::move(path))
        , m_span(std::move(span))
        , m_takeRecordPath(std::move(takeRecordPath))
        , m_account(std::move(account))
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
    std::optional<RecordingAccount> recordingAccount() const override { return m_account; }

private:
    QString m_path;
    std::optional<RecordedSpan> m_span;
    QString m_takeRecordPath;
    std::optional<RecordingAccount> m_account;
};

} // namespace quendel
