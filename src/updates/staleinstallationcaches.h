#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quendel {

/// The updater's installation cache folders for the given cache base folders, in order and
/// without repeats: for each base, "<base>/io.tarnelo.Updater/Installation" and, when
/// `applicationId` is not empty, "<base>/<applicationId>/io.tarnelo.Updater/Installation".
QStringList installationCacheFolders(const QStringList &cacheBases, const QString &applicationId);

/// The user's cache folders as the system lists them, then ".cache" in the home folder.
QStringList userCacheBases();

/// The newest release version staged below `entryPath` (not counting the entry itself), or none.
std::optional<QString> newestCachedAppVersion(const QString &entryPath);

/// Deletes every staged entry in `folder` that holds no release newer than `installedVersion`;
/// logs what it discards and what fails, and never throws.
void discardStaleInstallations(const QString &folder, const QString &installedVersion);

/// Runs `discardStaleInstallations` on each folder in turn; does nothing without an installed version.
void removeStaleInstallationCaches(const std::optional<QString> &installedDisplayVersion, const QStringList &folders);

} // namespace quendel
