#include "logcapture.h"

#include "core/applog.h"
#include "testsupport.h"

#include <QFile>
#include <sys/stat.h>

namespace quendel::test {

LogCapture::LogCapture(OtherThreads otherThreads)
    : m_otherThreads(otherThreads)
{
    setLoggingEnabled(true);
    catchUp();
    prepareLogFile();
    flushLogFile();
    m_start = readFile(logFilePath()).size();
    m_file = fileIdentity(logFilePath());
}

quint64 LogCapture::fileIdentity(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

void LogCapture::catchUp() const
{
    if (m_otherThreads == OtherThreads::Include)
        processEventsFor(std::chrono::milliseconds(20));
    flushLogFile();
}

QString LogCapture::text() const
{
    catchUp();
    // A log file rotated since the start holds the capture's first lines as "quendel.log.1".
    if (fileIdentity(logFilePath()) != m_file)
        return QString::fromUtf8(readFile(logFilePath() + QStringLiteral(".1")).mid(m_start) + readFile(logFilePath()));
    return QString::fromUtf8(readFile(logFilePath()).mid(m_start));
}

QStringList LogCapture::lines() const
{
    return text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList LogCapture::linesContaining(const QString &fragment) const
{
    return lines().filter(fragment);
}

} // namespace quendel::test
