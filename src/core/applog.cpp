/*
 * Turns messages into timestamped lines on the main thread, then sends each to a log file and to
 * the journal or stderr. Calls from other threads are first queued to the application's thread.
 * File work goes through one serial worker, which keeps lines in order and their disk writes off
 * the main thread. Preparing the file uses that same worker, so when requested first it is done
 * before the first append.
 */
#include "core/applog.h"

#include "core/logfilerotation.h"
#include "core/serialworker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <systemd/sd-journal.h>

namespace quendel {

namespace {

std::atomic<bool> loggingEnabled{true};

SerialWorker &loggingWorker()
{
    static SerialWorker worker(QStringLiteral("com.quendel.logging"));
    return worker;
}

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    // Without an application object there is no thread to hand over to, so any caller counts as
    // the main thread and logs directly.
    return !app || QThread::currentThread() == app->thread();
}

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

bool hasJournal()
{
    static const bool present = QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"));
    return present;
}

bool debugToSystemLog()
{
    // Unset or non-numeric values read as 0 and leave this off. It limits only the system log; the
    // file still receives Debug lines.
    static const bool enabled = qEnvironmentVariableIntValue("QUENDEL_LOG_DEBUG") != 0;
    return enabled;
}

void writeToSystemLog(const QByteArray &line, AppLogLevel level, const QString &category)
{
    if (level == AppLogLevel::Debug && !debugToSystemLog())
        return;
    if (hasJournal()) {
        const int priority = level == AppLogLevel::Debug ? LOG_DEBUG : level == AppLogLevel::Info ? LOG_INFO : LOG_ERR;
        const QByteArray message = line.endsWith('\n') ? line.chopped(1) : line;
        // The text is passed as an argument to %s, so percent signs in it are not read as formats.
        sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%i", priority,
                        "SYSLOG_IDENTIFIER=io.tarnelo.Quendel", "QUENDEL_CATEGORY=%s",
                        category.toUtf8().constData(), nullptr);
        return;
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

QString logLevelWord(AppLogLevel level)
{
    switch (level) {
    case AppLogLevel::Debug:
        return QStringLiteral("DEBUG");
    case AppLogLevel::Info:
        return QStringLiteral("INFO");
    case AppLogLevel::Warning:
        return QStringLiteral("WARNING");
    case AppLogLevel::Error:
        return QStringLiteral("ERROR");
    }
    return {};
}

void log(const QString &message, AppLogLevel level, const QString &category)
{
    // The hand-over comes before the enabled check, so for other threads both the switch and the
    // timestamp are read when the main thread handles the message.
    if (!isMainThread()) {
        logAsync(message, level, category);
        return;
    }
    if (!loggingEnabled.load())
        return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString line = stamp + QLatin1String(" [") + logLevelWord(level) + QLatin1String("] [") + category
        + QLatin1String("] ") + message + QLatin1Char('\n');
    const QByteArray bytes = line.toUtf8();
    loggingWorker().post([bytes] { appendToLogFile(logFilePath(), bytes); });
    writeToSystemLog(bytes, level, category);
}

void logAsync(const QString &message, AppLogLevel level, const QString &category)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [message, level, category] { log(message, level, category); }, Qt::QueuedConnection);
}

QString logFilePath()
{
    // Computed once, on first use. The location depends on the application's names, so these must
    // be set before.
    static const QString path = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        return QDir(base).filePath(QStringLiteral("QuendelLogs/quendel.log"));
    }();
    return path;
}

bool isLoggingEnabled()
{
    return loggingEnabled.load();
}

void setLoggingEnabled(bool enabled)
{
    loggingEnabled.store(enabled);
}

void prepareLogFile()
{
    loggingWorker().post([] {
        const QString path = logFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        // The log holds transcript text and the account's address: only its owner may read it,
        // also when an earlier version left it open to others.
        QFile::setPermissions(folder, ownerOnly | QFile::ExeOwner);
        if (!QFileInfo::exists(path)) {
            // QSaveFile writes a temporary file and renames it on commit, so the log appears with
            // its restricted permissions already set.
            QSaveFile empty(path);
            if (empty.open(QIODevice::WriteOnly)) {
                empty.setPermissions(ownerOnly);
                empty.commit();
            }
        }
        QFile::setPermissions(path, ownerOnly);
    });
}

void flushLogFile()
{
    // Messages from other threads that are still queued for the main thread have not reached the
    // worker and are not waited for.
    loggingWorker().waitForIdle();
}

} // namespace quendel
