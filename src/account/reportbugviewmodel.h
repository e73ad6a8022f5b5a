#pragma once

#include "account/reportuploadservice.h"
#include "api/apiclient.h"
#include "api/models/userprofile.h"
#include "core/servicehosts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class AuthManager;

/// The tail of the application log as a report shows it.
struct LogTail {
    QString text;
    /// Only the end of a longer log is in `text`.
    bool truncated = false;
};

/// Gathers and sends one bug report at a time: application, device and account facts, then the
/// tail of the application log, as a plain-text file uploaded through the report upload service.
/// The report carries no credential (no token, no search key). The file lives in a folder only
/// this user can read and is removed once the upload ends, however it ends. Main thread.
class ReportBugViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString logPreview READ logPreview WRITE setLogPreview NOTIFY logPreviewChanged)
    Q_PROPERTY(bool isLogPreviewTruncated READ isLogPreviewTruncated WRITE setLogPreviewTruncated
                   NOTIFY isLogPreviewTruncatedChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(QString statusMessage READ statusMessageText NOTIFY statusMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
public:
    static constexpr qint64 logPreviewLimit = 200'000;
    static constexpr qint64 logReportLimit = 1'000'000;

    /// A client of its own over `authManager` and `hosts`, naming no workspace. `authManager` must
    /// outlive the model.
    ReportBugViewModel(AuthManager &authManager, const ServiceHosts &hosts, QObject *parent = nullptr);

    /// At most `maxBytes` from the end of the application log (a byte cut; broken characters
    /// become U+FFFD), or "No logs available." / "Unable to read logs.".
    static LogTail readLogTail(qint64 maxBytes);
    /// The same for the file at `path`.
    static LogTail readLogTail(const QString &path, qint64 maxBytes);

    /// Builds, writes and uploads one report; true only when the upload succeeded. Returns false
    /// at once while a send runs. Never throws.
    QCoro::Task<bool> sendReport();

    /// The 24 header lines for `profile` (none when signed out or when it could not be fetched).
    QStringList buildReportHeader(const std::optional<UserProfile> &profile, bool logsTruncated) const;

    QString logPreview() const { return m_logPreview; }
    void setLogPreview(const QString &text);
    bool isLogPreviewTruncated() const { return m_isLogPreviewTruncated; }
    void setLogPreviewTruncated(bool truncated);
    bool isSending() const { return m_isSending; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString statusMessageText() const { return m_statusMessage.value_or(QString()); }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }

    ReportUploadService &uploadService() { return m_uploadService; }

signals:
    void logPreviewChanged();
    void isLogPreviewTruncatedChanged();
    void isSendingChanged();
    void statusMessageChanged();
    void errorMessageChanged();

private:
    QCoro::Task<std::optional<UserProfile>> fetchProfileForReport();
    void setSending(bool sending);
    void setStatusMessage(std::optional<QString> message);
    void setErrorMessage(std::optional<QString> message);
    void fail(const QString &description);

    QPointer<AuthManager> m_authManager;
    APIClient m_client;
    ReportUploadService m_uploadService;
    QString m_logPreview;
    bool m_isLogPreviewTruncated = false;
    bool m_isSending = false;
    std::optional<QString> m_statusMessage;
    std::optional<QString> m_errorMessage;
};

} // namespace quendel
