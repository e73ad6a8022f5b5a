#include "platform/updates/updateinstaller.h"

#include "platform/updates/updateerror.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace quendel {

bool isInstallLocationWritable(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    return target.isFile() && target.isWritable() && QFileInfo(target.absolutePath()).isWritable();
}

void replaceAtomically(const QString &packagePath, const QString &targetPath)
{
    const QFileInfo target(targetPath);
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        throw UpdateError(UpdateError::Kind::InstallFailed, packagePath);
    QTemporaryFile copy(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".update-XXXXXX"));
    if (!copy.open())
        throw UpdateError(UpdateError::Kind::InstallFailed, target.absolutePath());
    constexpr qint64 blockSize = 1 << 20;
    while (!package.atEnd()) {
        const QByteArray block = package.read(blockSize);
        if (block.isEmpty() || copy.write(block) != block.size())
            throw UpdateError(UpdateError::Kind::InstallFailed, copy.fileName());
    }
    const auto permissions = target.exists() ? target.permissions() : QFileDevice::Permissions();
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!copy.flush() || ::fsync(copy.handle()) != 0 || !copy.setPermissions(permissions | executable))
        throw UpdateError(UpdateError::Kind::InstallFailed, copy.fileName());
    // rename(2) replaces the target atomically within one file system.
    if (std::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(targetPath).constData()) != 0)
        throw UpdateError(UpdateError::Kind::InstallFailed, targetPath);
    copy.setAutoRemove(false);
}

} // namespace quendel
