#include "platform/updates/updatestaging.h"

#include "platform/updates/updateerror.h"
#include "platform/updates/versioncomparison.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace quendel {

namespace {

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QString releaseFolderName = QStringLiteral("Quendel") + UpdateCacheLayout::releaseSuffix;
const QString packageFile = QStringLiteral("package");

bool makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, ownerOnly);
}

QJsonObject manifestOf(const AppcastItem &item)
{
    QJsonObject manifest;
    manifest.insert(QStringLiteral("title"), item.title);
    manifest.insert(UpdateCacheLayout::displayVersionKey, item.displayVersion());
    manifest.insert(QStringLiteral("version"), item.version());
    manifest.insert(QStringLiteral("signature"), item.enclosureSignature.value_or(QString()));
    manifest.insert(QStringLiteral("majorUpgrade"), item.isMajorUpgrade);
    return manifest;
}

AppcastItem itemOf(const QJsonObject &manifest)
{
    AppcastItem item;
    item.title = manifest.value(QStringLiteral("title")).toString();
    item.shortVersionElement = manifest.value(UpdateCacheLayout::displayVersionKey).toString();
    item.versionElement = manifest.value(QStringLiteral("version")).toString();
    item.enclosureSignature = manifest.value(QStringLiteral("signature")).toString();
    item.isMajorUpgrade = manifest.value(QStringLiteral("majorUpgrade")).toBool();
    item.hasEnclosure = true;
    return item;
}

} // namespace

UpdateStaging::UpdateStaging(QString installationFolder)
    : m_folder(std::move(installationFolder))
{
}

QString UpdateStaging::defaultInstallationFolder()
{
    QString application = QGuiApplication::desktopFileName();
    if (application.isEmpty())
        application = QStringLiteral("io.tarnelo.Quendel");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') + application
        + QLatin1Char('/') + UpdateCacheLayout::updaterFolder + QLatin1Char('/') + UpdateCacheLayout::installationFolder;
}

bool UpdateStaging::ensureFolder() const
{
    return makePrivateFolder(m_folder);
}

std::unique_ptr<QTemporaryDir> UpdateStaging::makeDownloadFolder() const
{
    if (!ensureFolder())
        throw UpdateError(UpdateError::Kind::StagingFailed, m_folder);
    auto folder = std::make_unique<QTemporaryDir>(m_folder + QStringLiteral("/.download-XXXXXX"));
    if (!folder->isValid() || !QFile::setPermissions(folder->path(), ownerOnly))
        throw UpdateError(UpdateError::Kind::StagingFailed, m_folder);
    return folder;
}

StagedUpdate UpdateStaging::stage(const QString &verifiedPackagePath, const AppcastItem &item) const
{
    StagedUpdate staged;
    staged.item = item;
    staged.entryPath = m_folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString releasePath = staged.entryPath + QLatin1Char('/') + releaseFolderName;
    staged.packagePath = releasePath + QLatin1Char('/') + packageFile;

    QSaveFile manifest(releasePath + QLatin1Char('/') + UpdateCacheLayout::manifestFile);
    const bool complete = ensureFolder() && makePrivateFolder(releasePath)
        && QFile::rename(verifiedPackagePath, staged.packagePath) && manifest.open(QIODevice::WriteOnly)
        && manifest.write(QJsonDocument(manifestOf(item)).toJson()) >= 0 && manifest.commit();
    if (!complete) {
        QDir(staged.entryPath).removeRecursively();
        throw UpdateError(UpdateError::Kind::StagingFailed, staged.entryPath);
    }
    return staged;
}

std::optional<StagedUpdate> UpdateStaging::readEntry(const QString &entryPath) const
{
    const QString releasePath = entryPath + QLatin1Char('/') + releaseFolderName;
    QFile manifestFile(releasePath + QLatin1Char('/') + UpdateCacheLayout::manifestFile);
    if (!manifestFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto document = QJsonDocument::fromJson(manifestFile.readAll());
    const QString packagePath = releasePath + QLatin1Char('/') + packageFile;
    if (!document.isObject() || !QFile::exists(packagePath))
        return std::nullopt;
    StagedUpdate staged{entryPath, packagePath, itemOf(document.object())};
    if (staged.item.version().isEmpty())
        return std::nullopt;
    return staged;
}

std::optional<StagedUpdate> UpdateStaging::newest() const
{
    std::optional<StagedUpdate> newest;
    const auto entries = QDir(m_folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const auto &entry : entries) {
        auto staged = readEntry(entry.filePath());
        if (!staged)
            continue;
        if (!newest || compareVersions(newest->item.version(), staged->item.version()) == VersionOrder::Older)
            newest = std::move(staged);
    }
    return newest;
}

bool UpdateStaging::discard(const StagedUpdate &update) const
{
    return QDir(update.entryPath).removeRecursively();
}

} // namespace quendel
