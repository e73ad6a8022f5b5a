#include "recording/conversion/ffmpeglocator.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace quendel::FfmpegLocator {

QString firstExecutable(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty())
            continue;
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QStringList searchPathCandidates(const QString &pathVariable, const QStringList &extraFolders)
{
    QStringList folders = pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders += extraFolders;
    QSet<QString> seen;
    QStringList candidates;
    for (const QString &folder : std::as_const(folders)) {
        if (folder.isEmpty() || seen.contains(folder))
            continue;
        seen.insert(folder);
        candidates << QDir(folder).filePath(QStringLiteral("ffmpeg"));
    }
    return candidates;
}

QStringList wellKnownFolders()
{
    return {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin")};
}

} // namespace quendel::FfmpegLocator
