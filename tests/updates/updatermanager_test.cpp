#include "updates/updatermanager.h"

#include "logcapture.h"
#include "platform/updates/appcastupdater.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "updates/recordingactivity.h"
#include "updatetestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using standin::Reply;

/// An updater that only counts what it is asked; tests play its events on the manager.
struct FakeUpdater : SoftwareUpdater {
    // Does nothing, so each counted check was asked for through the interface and none comes from
    // a schedule inside the fake.
    void start() override {}
    void checkForUpdates() override { ++userChecks; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    // Read from a plain field so that a test can hold a session open and end it just before it
    // calls didFinishUpdateCycle().
    bool sessionInProgress() const override { return session; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    std::optional<QUrl> feedUrl() const override { return feed; }
    // The manager puts these headers and the user agent below on its own feed request; the test
    // with the newer release reads both back from the server.
    HeaderList httpHeaders() const override { return {{"X-Update-Channel", "stable"}}; }
    QString userAgent() const override { return QStringLiteral("Quendel/1.0 (Linux)"); }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { automaticChecks = enabled; }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { automaticDownloads = enabled; }

    int userChecks = 0;
    int backgroundChecks = 0;
    bool session = false;
    // Empty until a test sets it, and the fake does not update it when a check is counted. A test
    // that wants a recent check on record has to write the date itself.
    std::optional<QDateTime> lastCheck;
    std::optional<QUrl> feed;
    // Both automatic settings begin as the opposite of what a started manager writes, so the start
    // test sees each of them change.
    bool automaticChecks = true;
    bool automaticDownloads = false;
};

// Gives two ways to change state: writing a field is silent, while set() also signals the change.
// Tests use the silent way to see what the manager reads for itself when it is bound.
struct FakeRecording : RecordingActivity {
    bool isRecording() const override { return recording; }
    bool isHUDPresented() const override { return hud; }
    // Recording or a shown HUD also counts as an active session, so busy matters only when both of
    // those are false.
    bool isSessionActive() const override { return busy || recording || hud; }
    void set(bool isRecording, bool isHud, bool isBusy = false)
    {
        // All three flags are written before the signal goes out, so a listener that reads back
        // during the signal sees one consistent state. Leaving out the last argument clears busy.
        recording = isRecording;
        hud = isHud;
        busy = isBusy;
        Q_EMIT activityChanged();
    }
    bool recording = false;
    bool hud = false;
    bool busy = false;
};

// Builds an item as the updater would report it: release("2.0", "200") is titled "Quendel 2.0"
// with display version 2.0 and build 200. Tests vary the build alone when they need a different
// item under the same display version.
AppcastItem release(const QString &display, const QString &build, bool majorUpgrade = false)
{
    AppcastItem item;
    item.title = QStringLiteral("Quendel ") + display;
    item.shortVersionElement = display;
    item.versionElement = build;
    item.hasEnclosure = true;
    item.isMajorUpgrade = majorUpgrade;
    return item;
}

void settle()
{
    // This is 50 ms of real time for queued events and woken timers. It does not replace
    // clock.advance(): a test that waits for an interval needs the advance first and this call
    // after it.
    test::processEventsFor(50ms);
}

class UpdaterManagerTest : public ::testing::Test {
protected:
    UpdaterManager::Environment environment()
    {
        UpdaterManager::Environment result;
        // The manager gets a pointer to the fixture's clock, so advancing that clock moves the
        // manager's time too.
        result.clock = &clock;
        // The installed version is below each release the tests offer, the lowest being 2.0 (200).
        result.installed = {QStringLiteral("1.0"), QStringLiteral("100")};
        result.systemVersion = QStringLiteral("6.1.0");
        result.allowLoopbackHttp = true;
        return result;
    }

    std::unique_ptr<UpdaterManager> makeManager(bool start)
    {
        // The fake is passed by address and stays with the fixture, so a test can read its
        // counters at any point. With start false, a test triggers the checks itself.
        return std::make_unique<UpdaterManager>(start, &updater, environment());
    }

    // The manager with a downloaded update 2.0 (200) waiting for a restart.
    std::unique_ptr<UpdaterManager> managerWithReadyUpdate()
    {
        auto manager = makeManager(false);
        // The empty function stands where the updater would pass its way to install at once, so
        // nothing is installed if the manager calls it.
        manager->willInstallUpdateOnQuit(release(QStringLiteral("2.0"), QStringLiteral("200")), [] {});
        return manager;
    }

    // Publishes the items and points the fake updater at them. With a gate the reply is held back
    // until the test releases it, which leaves time to change the manager while its request is
    // under way.
    void serveFeed(const QList<test::FeedItem> &items, std::shared_ptr<standin::Gate> gate = {})
    {
        auto reply = Reply::text(200, test::feedWith(items), "application/rss+xml");
        if (gate)
            reply.heldBy(gate);
        server.on("GET", "/appcast.xml", reply);
        updater.feed = QUrl(server.baseUrl().toString() + QStringLiteral("/appcast.xml"));
    }

    // The package address is built from the display version, so 2.0 is fetched from /q-2.0. A test
    // that really downloads must serve that path and set the signature itself.
    test::FeedItem feedItem(const QString &display, const QString &build) const
    {
        return {display, build, server.baseUrl().toString() + QStringLiteral("/q-") + display, {}, {}, {}, {}};
    }

    // A fatal failure here makes gtest skip the test body, so no test runs without a listening
    // server.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // Lets the timers of managers that are gone end while the clock they sleep on still exists.
    void TearDown() override { settle(); }

    // Managers are made inside the test bodies and are gone before these members are destroyed,
    // which matters because they hold pointers to the clock and the updater.
    ManualClock clock;
    FakeUpdater updater;
    FakeRecording recording;
    standin::StandinServer server;
};

TEST_F(UpdaterManagerTest, StartTakesOverTheScheduleAndSkipsARecentCheck)
{
    updater.lastCheck = clock.now().addSecs(-600);
    auto manager = makeManager(true);
    settle();

    // Starting switches off the updater's own schedule, so that the manager's timer decides when
    // to check, and switches on automatic downloads.
    EXPECT_FALSE(updater.automaticChecks);
    EXPECT_TRUE(updater.automaticDownloads);
    EXPECT_EQ(updater.backgroundChecks, 0) << "the start-up check respects the last check 10 minutes ago";

    // Stopping one second short and then adding that second pins the edge: no check at
    // checkInterval - 1s, one check at exactly checkInterval.
    clock.advance(UpdaterManager::checkInterval - 1s);
    settle();
    EXPECT_EQ(updater.backgroundChecks, 0);
    clock.advance(1s);
    settle();
    EXPECT_EQ(updater.backgroundChecks, 1) << "the timer checks regardless of the last check";
    // A check recorded this very moment would hold back a start-up check, yet one interval later
    // the timer still brings the count to 2.
    updater.lastCheck = clock.now();
    clock.advance(UpdaterManager::checkInterval);
    settle();
    EXPECT_EQ(updater.backgroundChecks, 2);
}

TEST_F(UpdaterManagerTest, StartChecksWhenTheLastCheckIsOldOrUnknown)
{
    // lastCheck is left empty, so there is no date to respect and the start-up check runs without
    // the clock moving.
    auto manager = makeManager(true);
    settle();
    EXPECT_EQ(updater.backgroundChecks, 1);
}

TEST_F(UpdaterManagerTest, TickWhileRecordingDoesNothingAndTheEndOfTheSessionChecksOnce)
{
    updater.lastCheck = clock.now().addSecs(-1200);
    // Set before the manager is bound, so the change signal has already gone by and the manager
    // must read the block from the model's present state.
    recording.set(true, true);
    auto manager = makeManager(true);
    manager->bindRecording(&recording);
    settle();
    ASSERT_TRUE(manager->isUpdateCheckBlockedByRecording());
    // A notice that arrives during the block is kept back, not dropped; it is the one that appears
    // once the session is over.
    manager->showUpdateAvailableNotice(release(QStringLiteral("2.0"), QStringLiteral("200")));
    EXPECT_FALSE(manager->isUpdateNotificationVisible());

    // Lets a full interval pass while blocked, then adds a request by the user. Neither may reach
    // the updater.
    clock.advance(UpdaterManager::checkInterval);
    settle();
    manager->checkForUpdates();
    EXPECT_EQ(updater.backgroundChecks, 0);
    EXPECT_EQ(updater.userChecks, 0);

    // The recording ends but the HUD stays, and either one alone is enough to keep the block.
    recording.set(false, true);
    settle();
    EXPECT_EQ(updater.backgroundChecks, 0) << "the HUD still shows";
    EXPECT_TRUE(manager->isUpdateCheckBlockedByRecording());

    // Only now are both flags clear. The dropped timer tick and the dropped user request together
    // lead to a single background check, not one each.
    recording.set(false, false);
    settle();
    EXPECT_FALSE(manager->isUpdateCheckBlockedByRecording());
    EXPECT_TRUE(manager->isUpdateNotificationVisible()) << "the pending notice shows again";
    EXPECT_EQ(updater.backgroundChecks, 1);
}

TEST_F(UpdaterManagerTest, BusyModelBlocksAtBindingAndTheFirstPairUnblocks)
{
    auto manager = makeManager(false);
    // Written straight to the field, without a signal. At binding the manager sees an active
    // session and blocks at once. After the event loop has run it goes by the pair of recording
    // and HUD, both false, and unblocks although busy is still true.
    recording.busy = true;
    manager->bindRecording(&recording);
    EXPECT_TRUE(manager->isUpdateCheckBlockedByRecording());
    settle();
    EXPECT_FALSE(manager->isUpdateCheckBlockedByRecording());
}

TEST_F(UpdaterManagerTest, BlockingHidesTheNoticeAndLogsOnlyWhenItWasShown)
{
    auto manager = makeManager(false);
    test::LogCapture logs;
    const QString hiding = QStringLiteral("Hiding update notification because recording or the recording HUD is active.");

    manager->setBlockedByRecording(true);
    // Repeating the same value must change nothing and log nothing.
    manager->setBlockedByRecording(true);
    EXPECT_TRUE(logs.linesContaining(hiding).isEmpty()) << "the notice was hidden";
    manager->setBlockedByRecording(false);

    // Now there is a visible notice to hide, so the next block logs the line, and the count of 1
    // also shows that the two earlier blocks did not.
    manager->showReadyToInstallNotice(release(QStringLiteral("2.0"), QStringLiteral("200")));
    ASSERT_TRUE(manager->isUpdateNotificationVisible());
    EXPECT_EQ(manager->updateNotificationTitle(), QStringLiteral("Update ready to install!"));
    manager->setBlockedByRecording(true);
    EXPECT_FALSE(manager->isUpdateNotificationVisible());
    EXPECT_TRUE(manager->isRestartToUpdateAvailable()) << "the ready update stays";
    EXPECT_EQ(logs.linesContaining(hiding).size(), 1);

    // A restart asked for during the block is refused, not put off: the request is logged and the
    // restarting flag stays false.
    manager->installUpdate();
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Ignoring update install request because recording or the recording HUD is "
                                                  "active."))
                  .size(),
              1);
    EXPECT_FALSE(manager->isRestartingToInstallUpdate());
}

TEST_F(UpdaterManagerTest, NewerReleaseInTheFeedReplacesTheWaitingDownload)
{
    serveFeed({feedItem(QStringLiteral("2.0"), QStringLiteral("200")), feedItem(QStringLiteral("2.1"), QStringLiteral("210"))});
    auto manager = managerWithReadyUpdate();
    test::LogCapture logs;

    // With a download already waiting, the check first reads the feed itself to see whether
    // something newer is out. Passing false makes it go ahead without regard to a recent check.
    manager->scheduledCheck(false);
    ASSERT_TRUE(test::waitUntil([&] { return !manager->isPendingRefreshRunning(); }));

    EXPECT_TRUE(logs.linesContaining(QStringLiteral("Scheduled background update check requested.")).isEmpty());
    EXPECT_EQ(manager->pendingReplacement(), (PendingUpdateVersion{QStringLiteral("2.1"), QStringLiteral("210")}));
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Replacing pending update 2.0 with newer release 2.1.")).size(), 1);
    // Finding 2.1 (210) above the waiting 2.0 (200) leads to one background check, by which the
    // updater can fetch the newer release.
    EXPECT_EQ(updater.backgroundChecks, 1);
    // value(0) gives an empty request if none arrived, so the header comparisons fail cleanly
    // instead of reading past the end.
    const auto request = server.requests("GET", "/appcast.xml").value(0);
    EXPECT_EQ(request.header("User-Agent"), "Quendel/1.0 (Linux)");
    EXPECT_EQ(request.header("X-Update-Channel"), "stable");

    // The updater offers the older download again: it is thrown away, and a check follows the cycle.
    EXPECT_EQ(manager->pendingUpdateChoice(release(QStringLiteral("2.0"), QStringLiteral("200")), UpdateStage::Installing),
              UserChoice::Skip);
    EXPECT_FALSE(manager->isUpdateNotificationVisible());
    EXPECT_FALSE(manager->isRestartToUpdateAvailable());
    // Discarding does not start a check on the spot. The manager waits for the cycle to end and
    // then for checkAfterDiscardDelay on the test clock, which takes the count from 1 to 2.
    manager->didFinishUpdateCycle(nullptr);
    clock.advance(UpdaterManager::checkAfterDiscardDelay);
    settle();
    EXPECT_EQ(updater.backgroundChecks, 2);

    // The replacement is downloaded and announced.
    manager->willInstallUpdateOnQuit(release(QStringLiteral("2.1"), QStringLiteral("210")), [] {});
    // The version that arrived is the one recorded as the replacement, so the record is cleared
    // and 2.1 takes over as the waiting update.
    EXPECT_FALSE(manager->pendingReplacement().has_value());
    EXPECT_EQ(manager->pendingUpdateItem()->displayVersion(), QStringLiteral("2.1"));
    EXPECT_TRUE(manager->isUpdateNotificationVisible());
}

TEST_F(UpdaterManagerTest, RefreshWhosePendingItemChangedMeanwhileRecordsNothing)
{
    auto gate = std::make_shared<standin::Gate>();
    serveFeed({feedItem(QStringLiteral("2.1"), QStringLiteral("210"))}, gate);
    auto manager = managerWithReadyUpdate();

    manager->scheduledCheck(false);
    // The request must have reached the server before the waiting item is changed, or the refresh
    // would not be caught in the middle.
    ASSERT_TRUE(server.waitForRequests(1));
    // The display version is still 2.0 but the build goes from 200 to 201, which already makes it
    // another item. The refresh was started for build 200, so its finding of 2.1 no longer applies
    // and is dropped.
    manager->showReadyToInstallNotice(release(QStringLiteral("2.0"), QStringLiteral("201")));
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !manager->isPendingRefreshRunning(); }));

    EXPECT_FALSE(manager->pendingReplacement().has_value());
    EXPECT_EQ(updater.backgroundChecks, 0);
}

TEST_F(UpdaterManagerTest, FailedRefreshIsLoggedAndKeepsTheReadyUpdate)
{
    // The server answers with an error status, so the refresh ends without a feed to compare
    // against.
    server.on("GET", "/appcast.xml", Reply::text(503, "busy"));
    updater.feed = QUrl(server.baseUrl().toString() + QStringLiteral("/appcast.xml"));
    auto manager = managerWithReadyUpdate();
    test::LogCapture logs;

    manager->scheduledCheck(false);
    ASSERT_TRUE(test::waitUntil([&] { return !manager->isPendingRefreshRunning(); }));

    EXPECT_EQ(logs.linesContaining(QStringLiteral("[WARNING] [updater] Unable to refresh pending update: ")).size(), 1);
    EXPECT_TRUE(manager->isRestartToUpdateAvailable());
    // Passing true makes the check respect a recent one. The failed refresh counts as recent, so
    // the server is not asked again.
    manager->scheduledCheck(true);
    EXPECT_EQ(server.requests("GET", "/appcast.xml").size(), 1) << "the next check respects the refresh just made";
}

TEST_F(UpdaterManagerTest, ChecksAfterDiscardsStopAfterThree)
{
    serveFeed({feedItem(QStringLiteral("2.1"), QStringLiteral("210"))});
    auto manager = managerWithReadyUpdate();
    manager->scheduledCheck(false);
    ASSERT_TRUE(test::waitUntil([&] { return manager->pendingReplacement().has_value(); }));
    ASSERT_EQ(updater.backgroundChecks, 1);

    // Each round offers the old 2.0 again, has it dismissed, ends the cycle and lets the delay
    // pass. At the NotDownloaded stage the answer is Dismiss, where the Installing stage gave
    // Skip.
    for (int discard = 1; discard <= 4; ++discard) {
        EXPECT_EQ(manager->pendingUpdateChoice(release(QStringLiteral("2.0"), QStringLiteral("200")), UpdateStage::NotDownloaded),
                  UserChoice::Dismiss);
        manager->didFinishUpdateCycle(nullptr);
        clock.advance(UpdaterManager::checkAfterDiscardDelay);
        settle();
    }
    // One check came from the refresh and three from the first three discards. The fourth offer is
    // still dismissed but adds no check, so the count is 4 and not 5, which keeps a feed that
    // repeats an old item from causing endless checks.
    EXPECT_EQ(updater.backgroundChecks, 1 + 3);
}

TEST_F(UpdaterManagerTest, DecisionHookNeverDiscardsDuringRecordingOrForAMajorUpgrade)
{
    serveFeed({feedItem(QStringLiteral("2.1"), QStringLiteral("210"))});
    auto manager = managerWithReadyUpdate();
    manager->scheduledCheck(false);
    ASSERT_TRUE(test::waitUntil([&] { return manager->pendingReplacement().has_value(); }));

    // With 2.1 recorded, an ordinary 2.0 would be turned away here. The major upgrade flag makes
    // the hook return no answer at all.
    EXPECT_EQ(manager->pendingUpdateChoice(release(QStringLiteral("2.0"), QStringLiteral("200"), true), UpdateStage::Downloaded),
              std::nullopt)
        << "a major upgrade is left to the window";
    manager->setBlockedByRecording(true);
    // During a recording the answer is Dismiss instead of Skip, so the waiting download is kept
    // for a later restart.
    EXPECT_EQ(manager->pendingUpdateChoice(release(QStringLiteral("2.0"), QStringLiteral("200")), UpdateStage::Installing),
              UserChoice::Dismiss);
    EXPECT_TRUE(manager->isRestartToUpdateAvailable());
    EXPECT_FALSE(manager->pendingReplacement().has_value()) << "an installing offer clears the replacement";
}

TEST_F(UpdaterManagerTest, RestartDuringASessionContinuesWhenTheCycleEnds)
{
    auto manager = managerWithReadyUpdate();
    // An open session keeps the restart from going ahead at once, so the manager only remembers it
    // and asks the updater for nothing yet.
    updater.session = true;

    manager->installUpdate();
    EXPECT_TRUE(manager->isRestartingToInstallUpdate());
    EXPECT_TRUE(manager->restartsAfterCurrentSession());
    EXPECT_EQ(updater.backgroundChecks, 0);

    updater.session = false;
    // The end of the cycle picks the remembered restart up again with one background check. The
    // offer that check brings is then answered with Install, without a window.
    manager->didFinishUpdateCycle(nullptr);
    EXPECT_EQ(updater.backgroundChecks, 1);
    EXPECT_EQ(manager->pendingUpdateChoice(release(QStringLiteral("2.0"), QStringLiteral("200")), UpdateStage::Installing),
              UserChoice::Install);
    // Just before the relaunch the notice, the ready update and the restarting flag are all
    // cleared together.
    manager->willRelaunchApplication();
    EXPECT_FALSE(manager->isUpdateNotificationVisible());
    EXPECT_FALSE(manager->isRestartToUpdateAvailable());
    EXPECT_FALSE(manager->isRestartingToInstallUpdate());
}

TEST_F(UpdaterManagerTest, RestartIsAbandonedWhenARecordingStartsBeforeTheCycleEnds)
{
    auto manager = managerWithReadyUpdate();
    updater.session = true;
    manager->installUpdate();

    // The block arrives between the request and the end of the cycle. At the end the manager looks
    // again, drops the restart and makes no check, but keeps the ready update.
    manager->setBlockedByRecording(true);
    updater.session = false;
    manager->didFinishUpdateCycle(nullptr);

    EXPECT_EQ(updater.backgroundChecks, 0);
    EXPECT_FALSE(manager->isRestartingToInstallUpdate());
    EXPECT_TRUE(manager->isRestartToUpdateAvailable()) << "the user can try again later";
}

TEST_F(UpdaterManagerTest, ScheduledFindingsBecomeTheInAppNotice)
{
    auto manager = makeManager(false);
    test::LogCapture logs;

    EXPECT_TRUE(manager->supportsGentleScheduledUpdateReminders());
    // Returning false declines the updater's own window for a scheduled finding; the call that
    // follows, with false as its first argument, then turns the finding into the in-app notice.
    EXPECT_FALSE(manager->shouldShowScheduledUpdate(release(QStringLiteral("2.0"), QStringLiteral("200")), false));
    manager->willHandleShowingUpdate(false, release(QStringLiteral("2.0"), QStringLiteral("200")),
                                     UpdateState{UpdateStage::NotDownloaded, false});
    EXPECT_TRUE(manager->isUpdateNotificationVisible());
    EXPECT_EQ(manager->updateNotificationTitle(), QStringLiteral("New update available!"));
    EXPECT_EQ(manager->updateNotificationMessage(), QStringLiteral("Click here to install the update"));
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Scheduled update 2.0 delegated to custom UI.")).size(), 1);

    // This update is not downloaded yet, so there is nothing to restart into and the request
    // becomes a check by the user.
    manager->installUpdate();
    EXPECT_EQ(updater.userChecks, 1) << "the notice opens the update window";
    // With true as the first argument the updater shows the update itself, so the manager's notice
    // and its waiting item must both go.
    manager->willHandleShowingUpdate(true, release(QStringLiteral("2.0"), QStringLiteral("200")),
                                     UpdateState{UpdateStage::NotDownloaded, true});
    EXPECT_FALSE(manager->isUpdateNotificationVisible());
    EXPECT_FALSE(manager->pendingUpdateItem().has_value());

    // During a block an update at the Installing stage is still recorded as ready for a restart;
    // only its notice is held back.
    manager->setBlockedByRecording(true);
    manager->willHandleShowingUpdate(false, release(QStringLiteral("2.1"), QStringLiteral("210")),
                                     UpdateState{UpdateStage::Installing, false});
    EXPECT_FALSE(manager->isUpdateNotificationVisible());
    EXPECT_TRUE(manager->isRestartToUpdateAvailable());
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Scheduled update 2.1 deferred because recording or the recording HUD is "
                                                  "active."))
                  .size(),
              1);
}

/// Counts the answers to checks made without an updater.
struct PackageNoticePresenter : UpdateChoicePresenting {
    void presentUpdate(const AppcastItem &, const UpdateState &, bool, std::function<void(UserChoice)>) override {}
    void presentUpToDate(const QString &) override {}
    void presentError(const QString &) override {}
    void presentWithoutUpdater(const QString &reason) override
    {
        ++(*notices);
        *reasons << reason;
    }
    // The manager owns the presenter, so the counters are shared pointers that the test can hold
    // as well and read without reaching into it.
    std::shared_ptr<int> notices = std::make_shared<int>(0);
    std::shared_ptr<QStringList> reasons = std::make_shared<QStringList>();
};

TEST_F(UpdaterManagerTest, WithoutAWorkingUpdaterOnlyTheUsersCheckIsAnswered)
{
    test::LogCapture logs;
    auto env = environment();
    auto notices = std::make_shared<int>(0);
    auto reasons = std::make_shared<QStringList>();
    // Each presenter made here gets the same two counters, so the totals hold however many times
    // the manager calls the factory.
    env.makePresenter = [notices, reasons] {
        auto presenter = std::make_unique<PackageNoticePresenter>();
        presenter->notices = notices;
        presenter->reasons = reasons;
        return std::unique_ptr<UpdateChoicePresenting>(std::move(presenter));
    };
    // No updater is passed and environment() sets no update key, so the manager has none to work
    // with.
    UpdaterManager manager(true, nullptr, env);
    settle();

    EXPECT_EQ(manager.updater(), nullptr);
    // A build without an update key is made so: nothing went wrong, and the log does not say it did.
    const QString withoutKey = QStringLiteral("This build of Quendel was built without an update key and does not update itself.");
    EXPECT_EQ(logs.linesContaining(QStringLiteral("[INFO] [updater] ") + withoutKey).size(), 1);
    EXPECT_TRUE(logs.linesContaining(QStringLiteral("[ERROR]")).isEmpty());
    // A check by the user, an install and a timer tick follow one another. The first two each log
    // one line, and only the first reaches the presenter.
    manager.checkForUpdates();
    manager.installUpdate();
    clock.advance(UpdaterManager::checkInterval);
    settle();
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Ignoring update check because the updater is disabled.")).size(), 1);
    EXPECT_EQ(logs.linesContaining(QStringLiteral("Ignoring update install request because the updater is disabled.")).size(), 1);
    EXPECT_FALSE(manager.isUpdateNotificationVisible());
    // "Check for Updates…" says why this build does not update itself; the notice's install and the timer stay silent.
    EXPECT_EQ(*notices, 1);
    EXPECT_EQ(*reasons, QStringList{withoutKey});
    // The explanation is not given just once: each check by the user is answered again.
    manager.checkForUpdates();
    EXPECT_EQ(*notices, 2);
}

/// Records offers without ever answering them; the manager's hook must answer first.
struct SilentPresenter : UpdateChoicePresenting {
    void presentUpdate(const AppcastItem &, const UpdateState &, bool, std::function<void(UserChoice)> reply) override
    {
        ++offers;
        // The reply is copied and called from the event loop, after presentUpdate() has returned.
        // An offer that does get this far is therefore counted and then dismissed.
        QTimer::singleShot(0, [reply] { reply(UserChoice::Dismiss); });
    }
    void presentUpToDate(const QString &) override {}
    void presentError(const QString &) override {}
    void presentWithoutUpdater(const QString &) override {}
    int offers = 0;
};

TEST_F(UpdaterManagerTest, SignedReleaseFromTheFeedIsStagedAnnouncedAndInstalledOnRestart)
{
    // The key pair is made fresh for the run: its private half signs the package and its public
    // half goes into the configuration below.
    const auto key = test::TestSigningKey::generate();
    const QByteArray package = "#!/bin/sh\necho 'Quendel 2.0'\n";
    QTemporaryDir folder;
    const QString installPath = folder.filePath(QStringLiteral("quendel"));
    ASSERT_TRUE(test::writeFile(installPath, "old program"));
    auto item = feedItem(QStringLiteral("2.0"), QStringLiteral("200"));
    // The signature is made over the package together with its build and display version, in that
    // order, which is the reverse of feedItem().
    item.signature = key.signRelease(package, QStringLiteral("200"), QStringLiteral("2.0"));
    serveFeed({item});
    server.on("GET", "/q-2.0", Reply::text(200, package, "application/octet-stream"));

    auto env = environment();
    // serveFeed() leaves the address in the fake updater. This manager never gets that fake, so
    // the address is copied into its own configuration.
    env.updaterConfiguration.feedUrl = *updater.feed;
    env.updaterConfiguration.publicKey = key.publicKey;
    env.updaterConfiguration.installedDisplayVersion = QStringLiteral("1.0");
    env.updaterConfiguration.installedBuildVersion = QStringLiteral("100");
    env.updaterConfiguration.installPath = installPath;
    env.updaterConfiguration.stagingFolder = folder.filePath(QStringLiteral("staging"));
    env.updaterConfiguration.allowLoopbackHttp = true;
    QStringList relaunched;
    // Records the path instead of starting a program, so the test process carries on and can look
    // at the result.
    env.updaterConfiguration.relaunch = [&](const QString &path) { relaunched.append(path); };
    // The manager takes ownership when the factory runs, and the test keeps the bare pointer only
    // to read offers while the manager lives. The factory hands over this same object, so it can
    // serve one call only.
    auto *presenter = new SilentPresenter;
    env.makePresenter = [presenter] { return std::unique_ptr<UpdateChoicePresenting>(presenter); };
    // Started, so it takes over the updater's settings and checks at once.
    UpdaterManager manager(true, nullptr, env);
    ASSERT_NE(manager.updater(), nullptr);

    ASSERT_TRUE(test::waitUntil([&] { return manager.isRestartToUpdateAvailable(); }, 30s));
    EXPECT_TRUE(manager.isUpdateNotificationVisible());
    EXPECT_EQ(manager.updateNotificationTitle(), QStringLiteral("Update ready to install!"));
    // The new package is only staged at this point; the installed file must stay as it was until
    // the user asks for the restart.
    EXPECT_EQ(test::readFile(installPath), "old program");

    manager.installUpdate();
    // Waiting for the relaunch call before reading the file matters, as the package has to be in
    // place by the time the program is started again.
    ASSERT_TRUE(test::waitUntil([&] { return !relaunched.isEmpty(); }, 30s));
    EXPECT_EQ(test::readFile(installPath), package);
    EXPECT_FALSE(manager.isUpdateNotificationVisible());
    EXPECT_FALSE(manager.isRestartingToInstallUpdate());
    EXPECT_EQ(presenter->offers, 0) << "no window opened on the way";
}

} // namespace
} // namespace quendel
