#include "session/support/logcapture.h"

#include "core/applog.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace quendel::test {

namespace {

QMutex secretsMutex;
QStringList &secretList()
{
    static QStringList list;
    return list;
}

} // namespace

LogCapture::LogCapture()
{
    if (!QFileInfo::exists(logFilePath()))
        prepareLogFile();
    flushLogFile();
    m_start = QFileInfo(logFilePath()).size();
}

QString LogCapture::text() const
{
    flushLogFile();
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(m_start);
    return QString::fromUtf8(file.readAll());
}

QStringList LogCapture::linesContaining(const QString &fragment) const
{
    QStringList found;
    for (const QString &line : text().split(QLatin1Char('\n')))
        if (line.contains(fragment))
            found.append(line);
    return found;
}

void rememberSecrets(const QStringList &secrets)
{
    QMutexLocker lock(&secretsMutex);
    for (const QString &secret : secrets)
        if (!secret.isEmpty() && !secretList().contains(secret))
            secretList().append(secret);
}

QStringList rememberedSecrets()
{
    QMutexLocker lock(&secretsMutex);
    return secretList();
}

} // namespace quendel::test
