/*
 * Remembers the size of the log file at construction and later reads what was appended beyond it.
 */
#include "logcapture.h"

#include "core/applog.h"
#include "testsupport.h"

#include <QFileInfo>

namespace quendel::test {

LogCapture::LogCapture()
{
    setLoggingEnabled(true);
    prepareLogFile();
    flushLogFile();
    m_start = QFileInfo(logFilePath()).size();
}

QStringList LogCapture::lines() const
{
    flushLogFile();
    // m_start counts bytes, so the cut comes before the text is decoded.
    const QByteArray content = readFile(logFilePath()).mid(m_start);
    return QString::fromUtf8(content).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList LogCapture::linesContaining(const QString &text) const
{
    return lines().filter(text);
}

} // namespace quendel::test
