#include "core/logfilerotation.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quendel {

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

void rotateLogFiles(const QString &path)
{
    const auto rotated = [&path](int index) { return path + QLatin1Char('.') + QString::number(index); };
    QFile::remove(rotated(keptLogFileCount));
    for (int index = keptLogFileCount - 1; index >= 1; --index)
        QFile::rename(rotated(index), rotated(index + 1));
    QFile::rename(path, rotated(1));
}

} // namespace

void appendToLogFile(const QString &path, const QByteArray &bytes, qint64 sizeLimit)
{
    const QFileInfo existing(path);
    if (existing.exists() && existing.size() > 0 && existing.size() + bytes.size() > sizeLimit)
        rotateLogFiles(path);
    QFile file(path);
    if (file.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(bytes);
        return;
    }
    // A missing file is created with the line as its whole content; a missing folder drops the line.
    QSaveFile fresh(path);
    if (fresh.open(QIODevice::WriteOnly)) {
        fresh.setPermissions(ownerOnly);
        fresh.write(bytes);
        fresh.commit();
    }
}

} // namespace quendel
