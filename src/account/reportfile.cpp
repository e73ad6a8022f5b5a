#include "account/reportfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

namespace quendel {

ReportFile::ReportFile()
    : m_folder(QDir(QDir::tempPath()).filePath(QStringLiteral("quendel-report-XXXXXX")))
{
}

std::optional<QString> ReportFile::write(const QString &fileName, const QString &text)
{
    if (!m_folder.isValid())
        return m_folder.errorString();
    const QString path = QDir(m_folder.path()).filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        return reason;
    }
    m_path = path;
    return std::nullopt;
}

QString reportFileName()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
    return QLatin1String("Quendel_BugReport_") + stamp + QLatin1Char('_') + unique + QLatin1String(".txt");
}

} // namespace quendel
