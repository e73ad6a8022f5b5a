#pragma once

#include "platform/updates/appcastitem.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace quendel {

/// Names of the folders the updater stages in; the removal of stale installation caches reads the
/// same layout.
namespace UpdateCacheLayout {
/// The updater's cache folder, in a cache base folder or in the application's folder there.
inline const QString updaterFolder = QStringLiteral("io.tarnelo.Updater");
/// The subfolder of `updaterFolder` that holds one entry per staged update.
inline const QString installationFolder = QStringLiteral("Installation");
/// A folder below an entry whose name ends so holds one release: its manifest and its package.
inline const QString releaseSuffix = QStringLiteral(".release");
inline const QString manifestFile = QStringLiteral("release.json");
/// Manifest key of the release's display version.
inline const QString displayVersionKey = QStringLiteral("shortVersion");
} // namespace UpdateCacheLayout

/// A verified update waiting in the staging folder.
struct StagedUpdate {
    /// The entry directly inside the installation folder; discarding removes it whole.
    QString entryPath;
    QString packagePath;
    /// The feed item it was downloaded for (title, versions and signature).
    AppcastItem item;
};

/// The private folder where downloaded updates wait to be installed: one entry per update, each
/// holding "<name>.release/" with the package and a manifest. Folders are created owner-only.
class UpdateStaging {
public:
    explicit UpdateStaging(QString installationFolder);

    /// "<cache>/io.tarnelo.Quendel/io.tarnelo.Updater/Installation" in the user's cache folder.
    static QString defaultInstallationFolder();

    QString folder() const { return m_folder; }

    /// A hidden, owner-only temporary folder inside the staging folder for one download, so that
    /// staging moves the package instead of copying it. Throws `UpdateError` (StagingFailed).
    std::unique_ptr<QTemporaryDir> makeDownloadFolder() const;
    /// Moves a verified package into a new entry, with a manifest for `item`. Throws `UpdateError`
    /// (StagingFailed); nothing is left behind then.
    StagedUpdate stage(const QString &verifiedPackagePath, const AppcastItem &item) const;
    /// The staged update with the newest version, none when nothing readable is staged.
    std::optional<StagedUpdate> newest() const;
    /// Removes the entry; true when it is gone.
    bool discard(const StagedUpdate &update) const;

private:
    bool ensureFolder() const;
    std::optional<StagedUpdate> readEntry(const QString &entryPath) const;

    QString m_folder;
};

} // namespace quendel
