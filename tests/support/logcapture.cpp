#include "logcapture.h"

#include "core/applog.h"
#include "testsupport.h"

namespace quendel::test {

LogCapture::LogCapture(OtherThreads otherThreads)
    : m_otherThreads(otherThreads)
{
    setLoggingEnabled(true);
    catchUp();
    prepareLogFile();
    flushLogFile();
    m_start = readFile(logFilePath()).size();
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
