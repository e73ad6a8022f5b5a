#include "updates/staleinstallationcaches.h"

#include "core/applog.h"
#include "platform/updates/updatestaging.h"
#include "platform/updates/versioncomparison.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace quendel {

namespace {

const QString category = QStringLiteral("updater");
constexpr auto visibleEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;

std::optional<QString> releaseVersion(const QString &releasePath)
{
    QFile manifest(releasePath + QLatin1Char('/') + UpdateCacheLayout::manifestFile);
    if (!manifest.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto document = QJsonDocument::fromJson(manifest.readAll());
    const QJsonValue version = document.object().value(UpdateCacheLayout::displayVersionKey);
    if (!version.isString() || version.toString().isEmpty())
        return std::nullopt;
    return version.toString();
}

void collectNewest(const QString &folder, std::optional<QString> &newest)
{
    const auto entries = QDir(folder).entryInfoList(visibleEntries, QDir::Name);
    for (const auto &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            continue;
        if (entry.fileName().endsWith(UpdateCacheLayout::releaseSuffix)) {
            // A release folder is read, never walked into.
            const auto version = releaseVersion(entry.filePath());
            if (version && (!newest || compareVersions(*newest, *version) == VersionOrder::Older))
                newest = version;
            continue;
        }
        collectNewest(entry.filePath(), newest);
    }
}

bool removeEntry(const QFileInfo &entry)
{
    if (entry.isDir() && !entry.isSymLink())
        return QDir(entry.filePath()).removeRecursively();
    return QFile::remove(entry.filePath());
}

} // namespace

QStringList installationCacheFolders(const QStringList &cacheBases, const QString &applicationId)
{
    QStringList folders;
    const QString updaterPath = UpdateCacheLayout::updaterFolder + QLatin1Char('/') + UpdateCacheLayout::installationFolder;
    for (const QString &base : cacheBases) {
        QStringList candidates{base + QLatin1Char('/') + updaterPath};
        if (!applicationId.isEmpty())
            candidates.append(base + QLatin1Char('/') + applicationId + QLatin1Char('/') + updaterPath);
        for (const QString &candidate : candidates) {
            const QString path = QDir::cleanPath(candidate);
            if (!folders.contains(path))
                folders.append(path);
        }
    }
    return folders;
}

QStringList userCacheBases()
{
    QStringList bases = QStandardPaths::standardLocations(QStandardPaths::GenericCacheLocation);
    bases.append(QDir::homePath() + QStringLiteral("/.cache"));
    return bases;
}

std::optional<QString> newestCachedAppVersion(const QString &entryPath)
{
    std::optional<QString> newest;
    collectNewest(entryPath, newest);
    return newest;
}

void discardStaleInstallations(const QString &folder, const QString &installedVersion)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return;
    if (!folderInfo.isDir() || !folderInfo.isReadable() || !folderInfo.isExecutable()) {
        log(QStringLiteral("Could not inspect the updater's installation cache at ") + folder
                + QStringLiteral(": the folder cannot be read."),
            AppLogLevel::Warning, category);
        return;
    }
    const auto entries = QDir(folder).entryInfoList(visibleEntries, QDir::NoSort);
    for (const auto &entry : entries) {
        const auto version = entry.isDir() && !entry.isSymLink() ? newestCachedAppVersion(entry.filePath())
                                                                  : std::nullopt;
        if (version && compareVersions(installedVersion, *version) == VersionOrder::Older)
            continue;
        if (!removeEntry(entry)) {
            log(QStringLiteral("Discarding the stale installation cache at ") + entry.filePath()
                    + QStringLiteral(" failed: it could not be deleted."),
                AppLogLevel::Error, category);
            continue;
        }
        log(QStringLiteral("Discarded a stale installation cache of the updater holding ")
                + version.value_or(QStringLiteral("unknown version")) + QStringLiteral("; installed version is ")
                + installedVersion + QStringLiteral("."),
            AppLogLevel::Warning, category);
    }
}

void removeStaleInstallationCaches(const std::optional<QString> &installedDisplayVersion, const QStringList &folders)
{
    if (!installedDisplayVersion)
        return;
    for (const QString &folder : folders)
        discardStaleInstallations(folder, *installedDisplayVersion);
}

} // namespace quendel
