/*
 * Assembles a plain-text bug report and uploads it. sendReport() reads the log tail, asks for the
 * user's profile, puts a header of device and account facts before the log, writes all of it to a
 * temporary file and hands that to the upload service. One send runs at a time, and its progress
 * and outcome reach the window through change signals. The log preview is separate state that the
 * window fills by calling readLogTail() and the setters.
 */
#include "account/reportbugviewmodel.h"

#include "account/devicefacts.h"
#include "account/reportfile.h"
#include "account/viewhelpers.h"
#include "api/endpoints/accountendpoints.h"
#include "core/applog.h"
#include "core/buildsettings.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "session/authmanager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QTimeZone>
#include <QUuid>
#include <exception>

namespace quendel {

namespace {

const QString category = QStringLiteral("report");

QString noLogs()
{
    return localizedText(QStringLiteral("report.logs.none"), QStringLiteral("No logs available."));
}

QString line(const char *key, const char *english, const QStringList &arguments = {})
{
    return localizedText(QString::fromLatin1(key), QString::fromLatin1(english), arguments);
}

// An empty string counts as missing, so a plain QString such as the operating system's name can be
// passed as well.
QString orFallback(const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        return *value;
    return line("common.unknown.lowercase", "unknown");
}

QString yesNo(bool value)
{
    return value ? line("common.yes.lowercase", "yes") : line("common.no.lowercase", "no");
}

QString nonEmptyOr(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

} // namespace

// The upload service is built from the client, and members are built in the order of their
// declaration, so m_client has to stay declared before m_uploadService.
ReportBugViewModel::ReportBugViewModel(AuthManager &authManager, const ServiceHosts &hosts, QObject *parent)
    : QObject(parent)
    , m_authManager(&authManager)
    , m_client(authManager, hosts)
    , m_uploadService(m_client)
    , m_logPreview(line("report.logs.loading", "Loading logs..."))
{
}

LogTail ReportBugViewModel::readLogTail(qint64 maxBytes)
{
    return readLogTail(logFilePath(), maxBytes);
}

// Problems come back as readable text instead of an error, because the result goes straight into
// the preview or the report. A missing and an empty log give the same text, and neither counts as
// truncated.
LogTail ReportBugViewModel::readLogTail(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.exists())
        return {noLogs(), false};
    if (!file.open(QIODevice::ReadOnly))
        return {line("report.logs.read_failed", "Unable to read logs."), false};
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result and may return only part of the data, so the file's error
    // state must be checked before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        return {line("report.logs.read_failed", "Unable to read logs."), false};
    if (bytes.isEmpty())
        return {noLogs(), false};
    // Only the end is kept, where the newest entries are. With a limit of 200, a log of 250 bytes
    // loses its first 50, while one of exactly 200 is returned whole and not marked as truncated.
    if (bytes.size() > maxBytes)
        return {QString::fromUtf8(bytes.right(maxBytes)), true};
    return {QString::fromUtf8(bytes), false};
}

// Returns the lines in file order, with section titles among them; the last is the "Logs" title,
// which the log text must follow. Each call creates a new report ID, so a repeated send does not
// share the ID of the first.
QStringList ReportBugViewModel::buildReportHeader(const std::optional<UserProfile> &profile, bool logsTruncated) const
{
    const QString unknown = QStringLiteral("unknown");
    const bool signedIn = m_authManager && m_authManager->isAuthenticated();
    // Only whether a search key exists goes into the report, never the key itself.
    const bool hasSearchKey = signedIn && m_authManager->searchKey().has_value();
    const QString generated =
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QStringList addresses = devicefacts::localIPAddresses();
    const QLocale locale;
    return {
        line("report.file.title", "Quendel Bug Report"),
        line("report.file.report_id", "Report ID: %1", {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()}),
        line("report.file.generated", "Generated: %1", {generated}),
        line("report.file.device_app", "Device & App"),
        line("report.file.app", "App: %1", {nonEmptyOr(QCoreApplication::applicationName(), QStringLiteral("Quendel"))}),
        line("report.file.app_version", "App Version: %1 (%2)",
             {nonEmptyOr(QStringLiteral(QUENDEL_VERSION), unknown), nonEmptyOr(QStringLiteral(QUENDEL_BUILD_NUMBER), unknown)}),
        line("report.file.application_id", "Application ID: %1", {nonEmptyOr(QGuiApplication::desktopFileName(), unknown)}),
        line("report.file.linux", "Linux: %1", {orFallback(devicefacts::operatingSystem())}),
        line("report.file.device_name", "Device Name: %1", {orFallback(devicefacts::hostName())}),
        line("report.file.model", "Model: %1", {orFallback(devicefacts::model())}),
        line("report.file.architecture", "Architecture: %1", {orFallback(devicefacts::architecture())}),
        line("report.file.cpu_cores", "CPU Cores: %d", {QString::number(devicefacts::cpuCores())}),
        line("report.file.memory", "Memory: %1",
             {locale.formattedDataSize(devicefacts::physicalMemory(), 1, QLocale::DataSizeTraditionalFormat)}),
        line("report.file.locale", "Locale: %1", {locale.name()}),
        line("report.file.time_zone", "Time Zone: %1", {QString::fromUtf8(QTimeZone::systemTimeZoneId())}),
        line("report.file.telemetry", "Telemetry"),
        line("report.file.authenticated", "Authenticated: %1", {yesNo(signedIn)}),
        line("report.file.user_uuid", "User UUID: %1", {orFallback(profile ? profile->uuid : std::nullopt)}),
        line("report.file.user_email", "User Email: %1",
             {orFallback(profile ? std::optional<QString>(profile->email) : std::nullopt)}),
        line("report.file.search_key", "Search Key: %1", {yesNo(hasSearchKey)}),
        line("report.file.local_ips", "Local IPs: %1",
             {addresses.isEmpty() ? orFallback(std::nullopt) : addresses.join(QStringLiteral(", "))}),
        line("report.file.public_ip", "Public IP: collected by server"),
        line("report.file.logs_truncated", "Logs Truncated: %1", {yesNo(logsTruncated)}),
        line("report.file.logs", "Logs"),
    };
}

// The profile is optional: signed out or after a failed request the result is empty, and the
// report is still sent, with "unknown" for the user's UUID and e-mail.
QCoro::Task<std::optional<UserProfile>> ReportBugViewModel::fetchProfileForReport()
{
    if (!m_authManager || !m_authManager->isAuthenticated())
        co_return std::nullopt;
    try {
        co_return co_await fetchUser(m_client);
    } catch (...) {
        log(QLatin1String("Failed to fetch user profile for report: ") + failureDescription(std::current_exception()),
            AppLogLevel::Warning, category);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> ReportBugViewModel::sendReport()
{
    if (m_isSending)
        co_return false;
    // Set before the first suspension, so a second call made while this one waits returns false
    // above.
    setSending(true);
    setStatusMessage(std::nullopt);
    setErrorMessage(std::nullopt);
    log(QStringLiteral("Generating bug report."), AppLogLevel::Info, category);

    const QPointer<ReportBugViewModel> self(this);
    // The tail is taken before the profile request, so a warning logged by that request is not
    // part of this report.
    const LogTail tail = readLogTail(logReportLimit);
    const std::optional<UserProfile> profile = co_await fetchProfileForReport();
    if (!self)
        co_return false;
    // The header's lines are separated by single line breaks, and one blank line stands between
    // the "Logs" title and the log text.
    const QString report = buildReportHeader(profile, tail.truncated).join(QLatin1Char('\n'))
                           + QLatin1String("\n\n") + tail.text;

    // Removed with its folder when this scope ends, after success and failure alike.
    ReportFile file;
    // A returned value means failure here: write() gives back the error text, or nothing when the
    // file was written.
    if (const std::optional<QString> failure = file.write(reportFileName(), report)) {
        fail(localizedText(QStringLiteral("report.error.write_failed"), QStringLiteral("Unable to write the report: %1"),
                           {*failure}));
        co_return false;
    }
    std::exception_ptr uploadFailure;
    try {
        // The file object lives in the coroutine's frame, so the report stays on disk while the
        // upload is suspended.
        co_await m_uploadService.upload(file.path(), QStringLiteral("text/plain"));
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    // Checked before the outcome is handled, because both the failure and the success path change
    // members of the model.
    if (!self)
        co_return false;
    if (uploadFailure) {
        fail(failureDescription(uploadFailure));
        co_return false;
    }
    setStatusMessage(localizedText(QStringLiteral("report.sent"), QStringLiteral("Report sent.")));
    log(QStringLiteral("Bug report uploaded successfully."), AppLogLevel::Info, category);
    // The sending flag goes last. Observers then find the message already set, and a model whose
    // window is gone is scheduled for deletion by this very signal.
    setSending(false);
    co_return true;
}

// Ends a send that failed while writing or uploading. The error is set before the flag is cleared,
// so the window shows the reason when its buttons become usable again.
void ReportBugViewModel::fail(const QString &description)
{
    setErrorMessage(description);
    log(QLatin1String("Bug report upload failed: ") + description, AppLogLevel::Error, category);
    setSending(false);
}

void ReportBugViewModel::setLogPreview(const QString &text)
{
    // Unchanged values emit nothing, which spares the window a refresh when it is shown again and
    // the log has not changed.
    if (m_logPreview == text)
        return;
    m_logPreview = text;
    emit logPreviewChanged();
}

void ReportBugViewModel::setLogPreviewTruncated(bool truncated)
{
    if (m_isLogPreviewTruncated == truncated)
        return;
    m_isLogPreviewTruncated = truncated;
    emit isLogPreviewTruncatedChanged();
}

void ReportBugViewModel::setSending(bool sending)
{
    if (m_isSending == sending)
        return;
    m_isSending = sending;
    emit isSendingChanged();
}

void ReportBugViewModel::setStatusMessage(std::optional<QString> message)
{
    // An absent message differs from an empty one; the window shows its label whenever a message
    // is present.
    if (m_statusMessage == message)
        return;
    m_statusMessage = std::move(message);
    emit statusMessageChanged();
}

void ReportBugViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace quendel
