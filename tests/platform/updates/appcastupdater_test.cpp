#include "platform/updates/appcastupdater.h"

#include "platform/updates/updateerror.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "logcapture.h"
#include "updatetestsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using standin::Reply;

/// Records what the updater and its driver tell their delegates.
struct UpdaterEvents : UpdaterDelegate, UserDriverDelegate {
    std::optional<AppcastItem> bestValidUpdate(const QList<AppcastItem> &items) override
    {
        if (choosesFirstItem && !items.isEmpty())
            return items.first();
        return std::nullopt;
    }
    void didDownloadUpdate(const AppcastItem &item) override { downloaded.append(item.displayVersion()); }
    bool willInstallUpdateOnQuit(const AppcastItem &item, const std::function<void()> &installNow) override
    {
        waitingForQuit.append(item.displayVersion());
        if (installAtOnce)
            installNow();
        return installAtOnce;
    }
    void didFinishUpdateCycle(const std::exception_ptr &error) override
    {
        ++finishedCycles;
        lastError = error;
    }
    void willRelaunchApplication() override { ++relaunchEvents; }
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool shouldShowScheduledUpdate(const AppcastItem &, bool) override { return false; }
    void willHandleShowingUpdate(bool handleShowing, const AppcastItem &item, const UpdateState &state) override
    {
        showings.append({handleShowing, item.displayVersion(), state.stage});
    }
    void didReceiveUserAttention(const AppcastItem &) override {}
    void updateSessionWillFinish() override {}

    struct Showing {
        bool byDriver;
        QString version;
        UpdateStage stage;
    };
    bool installAtOnce = false;
    bool choosesFirstItem = false;
    QStringList downloaded;
    QStringList waitingForQuit;
    QList<Showing> showings;
    int finishedCycles = 0;
    int relaunchEvents = 0;
    std::exception_ptr lastError;
};

/// Answers every offer with `choice`, on a later turn of the event loop.
struct ScriptedPresenter : UpdateChoicePresenting {
    void presentUpdate(const AppcastItem &item, const UpdateState &state, bool, std::function<void(UserChoice)> reply) override
    {
        offers.append({item.displayVersion(), state.stage});
        QTimer::singleShot(0, [reply, choice = choice] { reply(choice); });
    }
    void presentUpToDate(const QString &installedVersion) override { upToDate.append(installedVersion); }
    void presentError(const QString &message) override { errors.append(message); }
    void presentWithoutUpdater(const QString &) override {}

    UserChoice choice = UserChoice::Dismiss;
    QList<QPair<QString, UpdateStage>> offers;
    QStringList upToDate;
    QStringList errors;
};

std::optional<UpdateError::Kind> errorKind(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const UpdateError &updateError) {
        return updateError.kind();
    } catch (...) {
    }
    return std::nullopt;
}

QByteArray packageBytes()
{
    // Large enough to arrive in several reads.
    QByteArray bytes = "#!/bin/sh\necho 'Quendel 2.0'\n";
    for (int i = 0; bytes.size() < 300'000; ++i)
        bytes += "# padding line " + QByteArray::number(i) + '\n';
    return bytes;
}

class AppcastUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
        installPath = folder.filePath(QStringLiteral("bin/quendel"));
        ASSERT_TRUE(test::writeFile(installPath, oldProgram));
        QFile::setPermissions(installPath, QFile::permissions(installPath) | QFileDevice::ExeOwner);
        stagingFolder = folder.filePath(QStringLiteral("cache/Installation"));
    }

    UpdaterConfiguration configuration() const
    {
        UpdaterConfiguration result;
        result.feedUrl = QUrl(server.baseUrl().toString() + QStringLiteral("/updates/appcast.xml"));
        result.publicKey = key.publicKey;
        result.installedDisplayVersion = QStringLiteral("1.0");
        result.installedBuildVersion = QStringLiteral("100");
        result.systemVersion = QStringLiteral("6.1.0");
        result.installPath = installPath;
        result.stagingFolder = stagingFolder;
        result.userAgent = QStringLiteral("Quendel/1.0 (Linux)");
        result.allowLoopbackHttp = true;
        result.relaunch = [this](const QString &path) { relaunched.append(path); };
        return result;
    }

    AppcastUpdater &makeUpdater(UpdaterConfiguration config)
    {
        auto owned = std::make_unique<ScriptedPresenter>();
        presenter = owned.get();
        updater = std::make_unique<AppcastUpdater>(config, std::make_unique<StandardUserDriver>(std::move(owned), &events),
                                                   &events);
        updater->start();
        updater->setAutomaticallyChecksForUpdates(false);
        updater->setAutomaticallyDownloadsUpdates(true);
        return *updater;
    }
    AppcastUpdater &makeUpdater() { return makeUpdater(configuration()); }

    QString packageUrl() const { return server.baseUrl().toString() + QStringLiteral("/downloads/quendel-2.0"); }

    test::FeedItem release() const
    {
        return {QStringLiteral("2.0"), QStringLiteral("200"), packageUrl(),
                key.signRelease(package, QStringLiteral("200"), QStringLiteral("2.0")),
                QString::number(package.size()), {}, {}};
    }

    void serve(const test::FeedItem &item, const QByteArray &servedPackage)
    {
        server.on("GET", "/updates/appcast.xml", Reply::text(200, test::feedWith({item}), "application/rss+xml"));
        server.on("GET", "/downloads/quendel-2.0", Reply::text(200, servedPackage, "application/octet-stream"));
    }

    void runCycle(bool userInitiated)
    {
        const int before = events.finishedCycles;
        if (userInitiated)
            updater->checkForUpdates();
        else
            updater->checkForUpdatesInBackground();
        ASSERT_TRUE(test::waitUntil([&] { return events.finishedCycles > before; }, std::chrono::seconds(30)));
    }

    QStringList everythingInStaging() const
    {
        QStringList found;
        QDirIterator it(stagingFolder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }

    const test::TestSigningKey key = test::TestSigningKey::generate();
    const QByteArray package = packageBytes();
    const QByteArray oldProgram = "#!/bin/sh\necho 'Quendel 1.0'\n";
    standin::StandinServer server;
    QTemporaryDir folder;
    QString installPath;
    QString stagingFolder;
    mutable QStringList relaunched;
    UpdaterEvents events;
    ScriptedPresenter *presenter = nullptr;
    std::unique_ptr<AppcastUpdater> updater;
};

TEST_F(AppcastUpdaterTest, ScheduledCheckDownloadsVerifiesStagesAndInstallsOnQuit)
{
    serve(release(), package);
    auto &updater = makeUpdater();

    runCycle(false);

    EXPECT_FALSE(events.lastError);
    EXPECT_EQ(events.downloaded, QStringList{QStringLiteral("2.0")});
    EXPECT_EQ(events.waitingForQuit, QStringList{QStringLiteral("2.0")});
    EXPECT_FALSE(updater.sessionInProgress());
    ASSERT_TRUE(updater.lastUpdateCheckDate().has_value());
    EXPECT_EQ(server.requests("GET", "/updates/appcast.xml").value(0).header("User-Agent"), "Quendel/1.0 (Linux)");
    const auto staged = UpdateStaging(stagingFolder).newest();
    ASSERT_TRUE(staged.has_value());
    EXPECT_EQ(test::readFile(staged->packagePath), package);
    EXPECT_EQ(staged->item.version(), QStringLiteral("200"));
    EXPECT_EQ(QFile::permissions(stagingFolder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0)
        << "the staging folder is private";
    EXPECT_EQ(test::readFile(installPath), oldProgram) << "nothing is installed before quit";

    updater.installOnQuit();

    EXPECT_EQ(test::readFile(installPath), package);
    EXPECT_TRUE(QFileInfo(installPath).isExecutable());
    EXPECT_FALSE(UpdateStaging(stagingFolder).newest().has_value());
    EXPECT_TRUE(relaunched.isEmpty()) << "installing on quit does not start the program again";
}

struct FailureCase {
    const char *name;
    std::function<void(test::FeedItem &item, QByteArray &served, const test::TestSigningKey &other)> change;
    UpdateError::Kind expected;
    bool packageRequested;
};

class AppcastUpdaterFailureTest : public AppcastUpdaterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AppcastUpdaterFailureTest, EndsTheCycleWithAnErrorAndNothingStaged)
{
    auto item = release();
    QByteArray served = package;
    GetParam().change(item, served, test::TestSigningKey::generate());
    serve(item, served);
    makeUpdater();

    runCycle(false);

    EXPECT_EQ(errorKind(events.lastError), GetParam().expected);
    EXPECT_TRUE(events.downloaded.isEmpty());
    EXPECT_TRUE(events.waitingForQuit.isEmpty());
    EXPECT_EQ(everythingInStaging(), QStringList()) << "not even a partial download is left";
    EXPECT_EQ(server.requests("GET", "/downloads/quendel-2.0").isEmpty(), !GetParam().packageRequested);
    updater->installOnQuit();
    EXPECT_EQ(test::readFile(installPath), oldProgram);
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, AppcastUpdaterFailureTest,
    ::testing::Values(
        FailureCase{"OneFlippedByte",
                    [](auto &, QByteArray &served, const auto &) { served[1000] = char(served[1000] ^ 0x20); },
                    UpdateError::Kind::SignatureInvalid, true},
        FailureCase{"SignedByAnotherKey",
                    [](test::FeedItem &item, QByteArray &served, const test::TestSigningKey &other) {
                        item.signature = other.signRelease(served, item.build, item.display);
                    },
                    UpdateError::Kind::SignatureInvalid, true},
        FailureCase{"Unsigned", [](test::FeedItem &item, auto &, const auto &) { item.signature.clear(); },
                    UpdateError::Kind::SignatureInvalid, true},
        FailureCase{"PlainHttpOffLoopback",
                    [](test::FeedItem &item, auto &, const auto &) {
                        item.url = QStringLiteral("http://downloads.quendel.app/quendel-2.0");
                    },
                    UpdateError::Kind::InsecureAddress, false},
        FailureCase{"LongerThanAnnounced",
                    [](test::FeedItem &item, QByteArray &served, const auto &) {
                        item.length = QString::number(served.size() - 1);
                    },
                    UpdateError::Kind::SizeMismatch, true},
        FailureCase{"ShorterThanAnnounced",
                    [](test::FeedItem &item, QByteArray &served, const auto &) {
                        item.length = QString::number(served.size() + 1);
                    },
                    UpdateError::Kind::SizeMismatch, true},
        FailureCase{"MissingPackage",
                    [](test::FeedItem &item, auto &, const auto &) { item.url += QStringLiteral("-gone"); },
                    UpdateError::Kind::BadServerResponse, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppcastUpdaterTest, ReleasesAreRefusedUnlessNewerAndSignedAsTheOfferedVersion)
{
    const QByteArray olderPackage = "#!/bin/sh\necho 'Quendel 1.5'\n";
    struct Case {
        const char *name;
        test::FeedItem item;
        QByteArray served;
        UpdateError::Kind expected;
        QString logLine;
    };
    auto olderUnderNewerVersion = release();
    olderUnderNewerVersion.signature = key.signRelease(olderPackage, QStringLiteral("150"), QStringLiteral("1.5"));
    olderUnderNewerVersion.length = QString::number(olderPackage.size());
    const test::FeedItem older{QStringLiteral("0.9"), QStringLiteral("90"), packageUrl(),
                               key.signRelease(olderPackage, QStringLiteral("90"), QStringLiteral("0.9")),
                               QString::number(olderPackage.size()), {}, {}};
    auto installed = older;
    installed.display = QStringLiteral("1.0");
    installed.build = QStringLiteral("100");
    installed.signature = key.signRelease(olderPackage, QStringLiteral("100"), QStringLiteral("1.0"));
    const Case cases[] = {
        {"an older signed package offered as a newer version", olderUnderNewerVersion, olderPackage,
         UpdateError::Kind::SignatureInvalid,
         QStringLiteral("[WARNING] [updater] Update refused: the package is not signed as version 2.0 (200).")},
        {"an older version, validly signed", older, olderPackage, UpdateError::Kind::NotNewer,
         QStringLiteral("[WARNING] [updater] Update refused: version 0.9 (90) is not newer than the installed "
                        "version 1.0 (100).")},
        {"the installed version", installed, olderPackage, UpdateError::Kind::NotNewer,
         QStringLiteral("Update refused: version 1.0 (100) is not newer")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        serve(c.item, c.served);
        test::LogCapture logs;
        events.choosesFirstItem = true; // as a feed filter that let the item through would
        auto &updater = makeUpdater();

        runCycle(false);

        EXPECT_EQ(errorKind(events.lastError), c.expected);
        EXPECT_EQ(logs.linesContaining(c.logLine).size(), 1) << logs.text().toStdString();
        EXPECT_TRUE(events.downloaded.isEmpty());
        EXPECT_EQ(everythingInStaging(), QStringList());
        updater.installOnQuit();
        EXPECT_EQ(test::readFile(installPath), oldProgram);
    }
}

TEST_F(AppcastUpdaterTest, ProgramThatCannotReplaceItselfIsOnlyAnnounced)
{
    serve(release(), package);
    auto config = configuration();
    config.installPath = folder.filePath(QStringLiteral("elsewhere/quendel"));
    makeUpdater(config);

    runCycle(false);

    EXPECT_FALSE(events.lastError);
    EXPECT_TRUE(server.requests("GET", "/downloads/quendel-2.0").isEmpty());
    ASSERT_EQ(events.showings.size(), 1);
    EXPECT_FALSE(events.showings[0].byDriver) << "the delegate's notice announces it";
    EXPECT_EQ(events.showings[0].stage, UpdateStage::NotDownloaded);
    EXPECT_EQ(everythingInStaging(), QStringList());
}

TEST_F(AppcastUpdaterTest, UserCheckOffersTheWaitingUpdateAndInstallsItAtOnce)
{
    serve(release(), package);
    auto &updater = makeUpdater();
    runCycle(false);
    presenter->choice = UserChoice::Install;

    runCycle(true);

    EXPECT_FALSE(events.lastError);
    ASSERT_EQ(presenter->offers.size(), 1);
    EXPECT_EQ(presenter->offers[0], qMakePair(QStringLiteral("2.0"), UpdateStage::Installing));
    EXPECT_EQ(server.requests("GET", "/downloads/quendel-2.0").size(), 1) << "the staged copy is used";
    EXPECT_EQ(test::readFile(installPath), package);
    EXPECT_EQ(events.relaunchEvents, 1);
    EXPECT_EQ(relaunched, QStringList{installPath});
    EXPECT_FALSE(UpdateStaging(stagingFolder).newest().has_value());
    Q_UNUSED(updater);
}

TEST_F(AppcastUpdaterTest, UserCheckWithNothingNewerSaysSo)
{
    auto item = release();
    item.display = QStringLiteral("1.0");
    item.build = QStringLiteral("100");
    serve(item, package);
    makeUpdater();

    runCycle(true);

    EXPECT_FALSE(events.lastError);
    EXPECT_EQ(presenter->upToDate, QStringList{QStringLiteral("1.0")});
    EXPECT_TRUE(presenter->offers.isEmpty());
}

TEST_F(AppcastUpdaterTest, AFeedThatNeverEndsStopsAtTheLimitAndOffersNothing)
{
    serve(release(), package);
    server.on("GET", "/updates/appcast.xml", Reply::endless("<rss><channel>", "application/rss+xml"));
    makeUpdater();

    runCycle(true);

    EXPECT_EQ(errorKind(events.lastError), UpdateError::Kind::FeedTooLarge);
    EXPECT_TRUE(presenter->offers.isEmpty());
    EXPECT_TRUE(everythingInStaging().isEmpty());
}

TEST_F(AppcastUpdaterTest, StagedPackageChangedAfterVerificationIsNeverInstalled)
{
    serve(release(), package);
    auto &updater = makeUpdater();
    runCycle(false);
    const auto staged = UpdateStaging(stagingFolder).newest();
    ASSERT_TRUE(staged.has_value());
    QByteArray tampered = package;
    tampered[0] = 'X';
    ASSERT_TRUE(test::writeFile(staged->packagePath, tampered));

    updater.installOnQuit();

    EXPECT_EQ(test::readFile(installPath), oldProgram);
    EXPECT_FALSE(UpdateStaging(stagingFolder).newest().has_value()) << "the tampered copy is discarded";
}

TEST_F(AppcastUpdaterTest, RefusesToStartWithoutKeyOrSecureFeed)
{
    auto withoutKey = configuration();
    withoutKey.publicKey.clear();
    auto plainFeed = configuration();
    plainFeed.allowLoopbackHttp = false;
    const std::pair<UpdaterConfiguration, UpdateError::Kind> cases[] = {
        {withoutKey, UpdateError::Kind::NoUpdateKey},
        {plainFeed, UpdateError::Kind::NoSecureFeed},
    };
    for (const auto &[config, kind] : cases) {
        AppcastUpdater candidate(config, std::make_unique<StandardUserDriver>(std::make_unique<ScriptedPresenter>(), nullptr),
                                 nullptr);
        try {
            candidate.start();
            ADD_FAILURE() << "started";
        } catch (const UpdateError &error) {
            EXPECT_EQ(error.kind(), kind);
        }
    }
}

} // namespace
} // namespace quendel
