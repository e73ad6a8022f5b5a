#include "updates/staleinstallationcaches.h"

#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

class StaleInstallationCachesTest : public ::testing::Test {
protected:
    QString folder() const { return root.filePath(QStringLiteral("Installation")); }

    // "<entry>/<release>.release/release.json" holding the display version.
    void stageRelease(const QString &entryPath, const QString &releaseName, const QString &version)
    {
        const QString releasePath = folder() + QLatin1Char('/') + entryPath + QLatin1Char('/') + releaseName;
        ASSERT_TRUE(QDir().mkpath(releasePath));
        QFile manifest(releasePath + QStringLiteral("/release.json"));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write(QJsonDocument(QJsonObject{{QStringLiteral("shortVersion"), version}}).toJson());
    }

    void makeEntry(const QString &path, bool isFolder = true)
    {
        const QString fullPath = folder() + QLatin1Char('/') + path;
        if (isFolder) {
            ASSERT_TRUE(QDir().mkpath(fullPath));
        } else {
            QDir().mkpath(folder());
            QFile file(fullPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    QStringList remaining() const
    {
        auto entries = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        return entries;
    }

    QTemporaryDir root;
};

TEST_F(StaleInstallationCachesTest, KeepsOnlyEntriesHoldingANewerRelease)
{
    stageRelease(QStringLiteral("newer"), QStringLiteral("Quendel.release"), QStringLiteral("2.0"));
    stageRelease(QStringLiteral("same"), QStringLiteral("Quendel.release"), QStringLiteral("1.4"));
    stageRelease(QStringLiteral("two/a"), QStringLiteral("Quendel.release"), QStringLiteral("1.3"));
    stageRelease(QStringLiteral("two/b"), QStringLiteral("Quendel.release"), QStringLiteral("1.5"));
    // A release folder is never walked into: the newer release inside it does not count.
    stageRelease(QStringLiteral("nested/Outer.release"), QStringLiteral("Inner.release"), QStringLiteral("9.0"));
    makeEntry(QStringLiteral("empty"));
    makeEntry(QStringLiteral("stray-file"), false);
    makeEntry(QStringLiteral(".download-abc"));
    test::LogCapture logs;

    discardStaleInstallations(folder(), QStringLiteral("1.4"));

    EXPECT_EQ(remaining(), (QStringList{QStringLiteral(".download-abc"), QStringLiteral("newer"), QStringLiteral("two")}));
    EXPECT_EQ(logs.linesContaining(QStringLiteral("holding 1.4; installed version is 1.4.")).size(), 1);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("holding unknown version; installed version is 1.4.")).size(), 3)
        << logs.text().toStdString();
}

TEST_F(StaleInstallationCachesTest, NewestReleaseBelowAnEntry)
{
    stageRelease(QStringLiteral("entry/x"), QStringLiteral("A.release"), QStringLiteral("1.9"));
    stageRelease(QStringLiteral("entry/y/z"), QStringLiteral("B.release"), QStringLiteral("1.10"));
    stageRelease(QStringLiteral("entry/w"), QStringLiteral("C.release"), QString());
    EXPECT_EQ(newestCachedAppVersion(folder() + QStringLiteral("/entry")), QStringLiteral("1.10"));
    EXPECT_EQ(newestCachedAppVersion(folder() + QStringLiteral("/entry/w")), std::nullopt);
}

TEST_F(StaleInstallationCachesTest, MissingFolderOrVersionChangesNothing)
{
    test::LogCapture logs;
    discardStaleInstallations(root.filePath(QStringLiteral("absent")), QStringLiteral("1.4"));
    makeEntry(QStringLiteral("empty"));
    removeStaleInstallationCaches(std::nullopt, {folder()});
    EXPECT_EQ(remaining(), QStringList{QStringLiteral("empty")});
    EXPECT_TRUE(logs.lines().isEmpty());
}

TEST_F(StaleInstallationCachesTest, FolderThatIsNotAFolderIsLoggedAndSkipped)
{
    QFile file(folder());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    test::LogCapture logs;
    discardStaleInstallations(folder(), QStringLiteral("1.4"));
    EXPECT_EQ(logs.linesContaining(QStringLiteral("[WARNING] [updater] Could not inspect")).size(), 1);
    EXPECT_TRUE(QFile::exists(folder()));
}

TEST(InstallationCacheFoldersTest, ListsEachFolderOnceInOrder)
{
    const QString cache = QStringLiteral("/home/ada/.cache");
    EXPECT_EQ(installationCacheFolders({cache, QStringLiteral("/home/ada/.cache/")}, QStringLiteral("io.tarnelo.Quendel")),
              (QStringList{cache + QStringLiteral("/io.tarnelo.Updater/Installation"),
                           cache + QStringLiteral("/io.tarnelo.Quendel/io.tarnelo.Updater/Installation")}));
    EXPECT_EQ(installationCacheFolders({cache, QStringLiteral("/var/cache/ada")}, QString()),
              (QStringList{cache + QStringLiteral("/io.tarnelo.Updater/Installation"),
                           QStringLiteral("/var/cache/ada/io.tarnelo.Updater/Installation")}));
}

} // namespace
} // namespace quendel
