#include "core/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <sys/stat.h>

namespace quendel {

namespace {

constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions ownerOnlyFolder = ownerOnlyFile | QFile::ExeOwner;

} // namespace

void keepApplicationFilesPrivate()
{
    ::umask(S_IRWXG | S_IRWXO);
    // Closing the top folders is enough for what lies below them.
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            QFile::setPermissions(folder, ownerOnlyFolder);
    }
    const QFileInfo settings(QSettings().fileName());
    if (settings.exists()) {
        QFile::setPermissions(settings.absolutePath(), ownerOnlyFolder);
        QFile::setPermissions(settings.filePath(), ownerOnlyFile);
    }
}

} // namespace quendel
