/*
 * Writes each helper log line to a private file and then to the system log. Callers on any thread
 * build their line independently; one mutex covers the check for the file, its creation and the
 * append, so lines do not mix and two threads cannot both create the file. The path is worked out
 * once, on first use, and a missing file is created again by the next append.
 */
#include "helper/helperlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdio>
#include <systemd/sd-journal.h>

namespace quendel {

namespace {

// Created on first use, which C++ makes thread-safe, so logging does not depend on the order in
// which globals are initialised.
QMutex &appendMutex()
{
    static QMutex mutex;
    return mutex;
}

QString levelLabel(HelperLogLevel level)
{
    switch (level) {
    case HelperLogLevel::Debug:
        return QStringLiteral("DEBUG");
    case HelperLogLevel::Info:
        return QStringLiteral("INFO");
    case HelperLogLevel::Warning:
        return QStringLiteral("WARNING");
    case HelperLogLevel::Error:
        return QStringLiteral("ERROR");
    }
    // Reached only by a value outside the enumeration, which gives an empty label.
    return {};
}

void writeToSystemLog(const QByteArray &line, HelperLogLevel level, const QString &category)
{
    // Looked up once per process. Without a journal socket the line goes to standard error
    // instead.
    static const bool hasJournal = QFileInfo::exists(QStringLiteral("/run/systemd/journal/socket"));
    if (!hasJournal) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return;
    }
    // Warnings share the error priority, as failures worth a look.
    const int priority = level == HelperLogLevel::Debug ? LOG_DEBUG : level == HelperLogLevel::Info ? LOG_INFO : LOG_ERR;
    // The text is passed as an argument to "%s", so a percent sign in a message is not read as a
    // format. The closing nullptr ends the variable argument list.
    sd_journal_send("MESSAGE=%s", line.constData(), "PRIORITY=%i", priority,
                    "SYSLOG_IDENTIFIER=io.tarnelo.quendel.helper", "QUENDEL_CATEGORY=%s",
                    category.toUtf8().constData(), nullptr);
}

// The log names recordings: only this user may enter its folder or read it, whatever the umask
// and whatever an earlier version left.
constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
// Entering a folder needs the execute bit, so the folder gets 0700 where the file has 0600.
constexpr QFile::Permissions ownerOnlyFolder = ownerOnlyFile | QFile::ExeOwner;

void preparePrivateFolder(const QString &folder)
{
    QDir().mkpath(folder);
    // Applied to an existing folder too, since mkpath() leaves its permissions alone.
    QFile::setPermissions(folder, ownerOnlyFolder);
}

} // namespace

QString helperLogFilePath()
{
    static const QString path = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::tempPath();
        const QString folder = QDir(base).filePath(QStringLiteral("QuendelLogs"));
        preparePrivateFolder(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("quendel-helper.log"));
        if (QFileInfo::exists(file))
            QFile::setPermissions(file, ownerOnlyFile);
        return file;
    }();
    return path;
}

namespace {

// A save file takes the umask's permissions: they are narrowed before it is put in place.
void writeFreshLogFile(const QString &path, const QByteArray &content)
{
    // The folder is prepared again because the path is resolved only once and the folder may have
    // been removed since then.
    preparePrivateFolder(QFileInfo(path).absolutePath());
    QSaveFile fresh(path);
    // If the permissions cannot be narrowed, nothing is committed and no file appears at `path`.
    // Callers hold the append mutex.
    if (fresh.open(QIODevice::WriteOnly) && fresh.setPermissions(ownerOnlyFile)) {
        fresh.write(content);
        fresh.commit();
    }
}

} // namespace

void createHelperLogFile()
{
    const QString path = helperLogFilePath();
    QMutexLocker lock(&appendMutex());
    if (!QFileInfo::exists(path))
        writeFreshLogFile(path, {});
}

void appendHelperLogLine(const QByteArray &line)
{
    const QString path = helperLogFilePath();
    QMutexLocker lock(&appendMutex());
    QFile file(path);
    // An existing file is only ever appended to. If it cannot be opened, the line is dropped here,
    // and helperLog still passes it to the system log.
    if (file.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line);
        return;
    }
    writeFreshLogFile(path, line);
}

void helperLog(const QString &message, HelperLogLevel level, const QString &category)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QByteArray line = (stamp + QLatin1String(" [") + levelLabel(level) + QLatin1String("] [") + category
                             + QLatin1String("] ") + message + QLatin1Char('\n'))
                                .toUtf8();
    appendHelperLogLine(line);
    writeToSystemLog(line, level, category);
}

} // namespace quendel
