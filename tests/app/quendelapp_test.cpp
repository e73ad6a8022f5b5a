// The application as a user meets it: launched against the stand-in service, signed in through the
// browser hand-off (a URL handler plays the browser), the signed-in page names the account and the workspace, and
// sign-out brings back the sign-in screen.

#include "app/mainwindow.h"
#include "account/workspaceswitcherview.h"
#include "app/quendelapp.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "core/applog.h"
#include "core/notificationhub.h"
#include "export/transcriptexportsheet.h"
#include "platform/singleinstance/singleinstance.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordinghudmenu.h"
#include "recording/hud/recordinghudpanel.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingssidebar.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "updates/updatermanager.h"
#include "app/applicationmenus.h"
#include "session/authmanager.h"
#include "session/views/authrootview.h"
#include "session/views/loginview.h"
#include "standin/demoroutes.h"
#include "standin/standinoauth.h"
#include "standin/standinserver.h"

#include "appjourney.h"
#include "browserhandler.h"
#include "testsupport.h"
#include "windowclick.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QDesktopServices>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quendel;

namespace {


using test::pointApplicationAt;

// Entries below `folder` (and `folder` itself) changed since `since` that others may read, write or enter.
QStringList openEntriesChangedSince(const QString &folder, const QDateTime &since)
{
    // Walks the tree with hidden and system entries included and returns one line for each entry
    // whose permission bits differ from the private mode expected of it; an empty list means
    // nothing was found.
    QStringList open;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    // The iterator yields only what lies below the folder, so the folder's own entry is put in
    // first.
    QFileInfoList infos{QFileInfo(folder)};
    while (entries.hasNext()) {
        entries.next();
        infos.append(entries.fileInfo());
    }
    for (const QFileInfo &info : infos) {
        // Entries can vanish between the listing and this check, and a link has no mode of its own
        // that matters here, as stat would follow it. Entries older than `since` come from earlier
        // runs and are not judged.
        if (!info.exists() || info.isSymLink() || info.lastModified() < since)
            continue;
        struct stat status {};
        if (::stat(QFile::encodeName(info.filePath()).constData(), &status) != 0)
            continue;
        // A folder needs its execute bit to be entered, so its private mode is 0700 where a file's
        // is 0600. The comparison is for equality after masking off the type bits: a file at 0644
        // is listed as its path followed by "644", in octal.
        const mode_t expected = S_ISDIR(status.st_mode) ? 0700 : 0600;
        if ((status.st_mode & 0777) != expected)
            open.append(info.filePath() + QStringLiteral(" ") + QString::number(status.st_mode & 0777, 8));
    }
    return open;
}

/// Chooses Settings in the HUD's options menu, with clicks.
void openSettingsFromTheHUD(RecordingHUDWindowController &hud)
{
    // An ASSERT in this helper returns from the helper alone, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their own test as well.
    auto *view = hud.panel()->findChild<RecordingHUDView *>();
    ASSERT_NE(view, nullptr);
    test::clickInWindow(&view->optionsButton());
    QMenu *menu = nullptr;
    // The assignment inside the condition is meant: it keeps the popup for the loop below and ends
    // the wait once it is not null. A popup of another type casts to null and the wait goes on.
    ASSERT_TRUE(test::waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }));
    for (QAction *action : menu->actions()) {
        // The item is found by the kind stored in the action's data, so the test doesn't depend on
        // the item's wording or place in the menu.
        if (action->data().toInt() == int(RecordingHUDMenuItem::Kind::Settings)) {
            test::clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    FAIL() << "the HUD's menu has no Settings";
}

TEST(QuendelApp, SignsInThroughTheBrowserAndShowsTheWorkspace)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    pointApplicationAt(server);

    test::BrowserHandler browser;
    // The handler takes over http links for the whole process, and its "open" method is looked up
    // by name. It is in place before the application exists, so the sign-in page goes to it
    // instead of a desktop browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");

    QuendelApp app;
    app.showMainWindow();
    AuthRootView *root = app.mainWindow()->rootView();
    ASSERT_NE(root, nullptr);
    // Checked straight after showing, before the wait below runs the event loop and lets the
    // restore finish.
    EXPECT_EQ(root->currentScreen()->objectName(), QStringLiteral("SplashView"));
    ASSERT_TRUE(test::waitUntil([&] { return !root->isRestoring(); }));

    auto *login = root->findChild<LoginView *>();
    ASSERT_NE(login, nullptr);
    // Compares the pointers, since finding a LoginView in the tree doesn't prove that it is the
    // screen on show.
    ASSERT_EQ(root->currentScreen(), login);
    // Recording needs a signed-in user.
    QAction *record = app.mainWindow()->menus()->recordingAction();
    // The action is fetched once and checked again after sign-in, so the same object has to change
    // from disabled to enabled.
    EXPECT_EQ(record->text(), QStringLiteral("Start recording"));
    EXPECT_EQ(record->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    EXPECT_FALSE(record->isEnabled());

    test::clickInWindow(login->signInButton());
    ASSERT_TRUE(test::waitUntil([&] { return app.authManager().isAuthenticated(); }));
    EXPECT_TRUE(record->isEnabled());
    EXPECT_EQ(browser.opened, 1);
    auto *accountView = qobject_cast<AccountView *>(root->currentScreen());
    ASSERT_NE(accountView, nullptr);

    // The signed-in view loads the account and the library and names the workspace.
    AccountViewController *controller = accountView->controller();
    ASSERT_NE(controller, nullptr);
    // The account is waited for before it is dereferenced on the next line; the transcripts have a
    // wait of their own, as one arriving says nothing about the other.
    ASSERT_TRUE(test::waitUntil([&] { return controller->shellState().accountUser().has_value(); }));
    EXPECT_EQ(controller->shellState().accountUser()->email, QStringLiteral("demo@example.invalid"));
    ASSERT_TRUE(test::waitUntil([&] { return !controller->transcriptsModel().transcripts().isEmpty(); }));
    auto *switcher = accountView->findChild<WorkspaceSwitcherView *>();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->currentWorkspaceName(), QStringLiteral("Demo Personal"));
    EXPECT_GE(app.mainWindow()->minimumWidth(), 720);
    EXPECT_GE(app.mainWindow()->minimumHeight(), 520);

    app.authManager().signOut();
    // There is no wait here: sign-out has to switch the screen before it returns, and back to the
    // same LoginView object as before.
    EXPECT_EQ(root->currentScreen(), login);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    // The log names the file it is written to, and holds none of the secrets of this sign-in.
    flushLogFile();
    const QByteArray logged = test::readFile(logFilePath());
    EXPECT_TRUE(logged.contains("[INFO] [app] Logging enabled. Log file: " + logFilePath().toUtf8()));
    // The secrets are asked for after the whole sign-in and sign-out, so those handed out along
    // the way are in the list. The failure message leaves the value out.
    for (const QString &secret : server.oauth().secrets())
        EXPECT_FALSE(logged.contains(secret.toUtf8())) << "secret in the log";
}

TEST(QuendelApp, EveryMenuOfTheMenuBarHasAMnemonicOfItsOwn)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    pointApplicationAt(server);
    QuendelApp app;
    app.showMainWindow();
    QSet<QChar> keys;
    int menus = 0;
    for (QAction *item : app.mainWindow()->menuBar()->actions()) {
        // Plain actions on the bar open no menu, so they are neither checked nor counted.
        if (!item->menu())
            continue;
        ++menus;
        const QString title = item->text();
        const qsizetype at = title.indexOf(QLatin1Char('&'));
        // In Qt a doubled ampersand is a literal one, and a trailing one marks no key, so both are
        // refused. In "&File" the ampersand is at 0 and the key is "f".
        ASSERT_TRUE(at >= 0 && at + 1 < title.size() && title[at + 1] != QLatin1Char('&'))
            << "no mnemonic in " << title.toStdString();
        // Alt with a letter ignores its case, so "F" and "f" would clash and are compared as one.
        const QChar key = title[at + 1].toLower();
        EXPECT_FALSE(keys.contains(key)) << title.toStdString() << " shares its key";
        keys.insert(key);
    }
    // Without a lower bound the loop would pass on an empty menu bar.
    EXPECT_GE(menus, 5);
}

// Under umask 022 new files come out as 0644 and new folders as 0755 unless the application
// narrows them, so the private modes checked at the end must be its own doing.
TEST(QuendelApp, SendsTheReportOfACrashedRunAndKeepsWhatItWritesPrivate)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    pointApplicationAt(server);
    ::umask(022);
    // Set two seconds back, because file times can be coarser than the clock and a file written at
    // once could otherwise seem older than the start.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-2);

    // The run before crashed and left its report.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString reports = dataFolder + QStringLiteral("/CrashReports");
    // When this call creates the folder it gets 0755, so the final check passes only if the
    // application has tightened it to 0700.
    ASSERT_TRUE(QDir().mkpath(reports));
    const QByteArray report = "Quendel crash report\nsignal: SIGSEGV\n";
    const QString reportPath = reports + QStringLiteral("/20260101T000000000-4242.crash");
    {
        // The block closes the file, so the report is complete on disk before the application is
        // built and looks for it.
        QFile left(reportPath);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(report);
    }

    {
        // The application lives in this block only, so what it writes while shutting down is there
        // too when the modes are checked.
        QuendelApp app;
        app.showMainWindow();
        ASSERT_TRUE(test::waitUntil([&] { return !server.requests("POST", "/crash-reports").isEmpty(); }));
        EXPECT_EQ(server.requests("POST", "/crash-reports").first().body, report);
        EXPECT_TRUE(test::waitUntil([&] { return !QFile::exists(reportPath); })) << "a sent report is deleted";
        QSettings settings;
        settings.setValue(QStringLiteral("privacyProbe"), true);
        // Forces the settings file onto disk, giving the check a freshly written one to judge.
        settings.sync();
        log(QStringLiteral("A line with private content"), AppLogLevel::Info, QStringLiteral("app"));
        flushLogFile();
    }
    // Catches lines logged while the application was being destroyed, after the flush inside the
    // block.
    flushLogFile();

    const QString settingsFolder = QFileInfo(QSettings().fileName()).absolutePath();
    // The findings are joined and compared with an empty string, so a failure prints each path
    // with its mode, and the remaining folders are still checked.
    for (const QString &folder : {dataFolder, QStandardPaths::writableLocation(QStandardPaths::CacheLocation), settingsFolder})
        EXPECT_EQ(openEntriesChangedSince(folder, start).join(u'\n').toStdString(), "") << folder.toStdString();
    // Proves that the log was really written in this run.
    EXPECT_TRUE(QFileInfo(logFilePath()).lastModified() >= start);
}

TEST(QuendelApp, ASecondLaunchRaisesTheRunningWindowAndEnds)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    pointApplicationAt(server);
    QTemporaryDir runtime;
    // Set before the socket path is asked for and before the second process starts, which inherits
    // it, so both work from the same private folder.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    QuendelApp app;
    // The test does by hand the listening and connecting that let a second launch reach this
    // application.
    SingleInstance instance(SingleInstance::socketPathForUser());
    ASSERT_TRUE(instance.listen());
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &QuendelApp::handleActivation);
    app.showMainWindow();
    MainWindow *window = app.mainWindow();

    // Only the completion link tells an open export sheet to check its export again.
    int completionNotices = 0;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::notified, &app, [&](const QString &name) {
        if (name == TranscriptExportSheet::completionLinkNotification())
            ++completionNotices;
    });

    // Deep links of another host or scheme leave the window where it is.
    window->showMinimized();
    // The right scheme with another host, the right scheme with no host at all ("complete" is a
    // path there, for want of the slashes), and the right host under another scheme.
    for (const char *other : {"quendel-export://other", "quendel-export:complete", "https://complete"}) {
        app.handleExportDeepLink(QString::fromLatin1(other));
        EXPECT_TRUE(window->isMinimized()) << other;
    }

    QProcess second;
    second.start(QStringLiteral(QUENDEL_APP_PROGRAM), {QStringLiteral("quendel-export://complete")});
    // The second launch waits for this instance to read it, so the event loop keeps running meanwhile.
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    // A crash would also end the process, so the way it ended is checked along with its code.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return !window->isMinimized() && window->isVisible(); }));
    // Exactly one: the three links refused above added nothing, and the one passed on by the
    // second launch counted once.
    EXPECT_EQ(completionNotices, 1);
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(QuendelApp, CtrlCommaOpensTheSettingsOnTheRememberedPane)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    pointApplicationAt(server);
    // Stored before the application is built, as a previous run would have left it.
    QSettings().setValue(QuendelSettingsView::selectedPaneKey, QStringLiteral("region"));

    QuendelApp app;
    app.showMainWindow();
    // Qt matches a window's shortcuts only while that window is active, so the key press would be
    // lost without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.mainWindow()));
    QTest::keySequence(app.mainWindow(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    auto *view = qobject_cast<QuendelSettingsView *>(settings->content());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->sidebar()->selectedTab(), SettingsTab::Region);
    EXPECT_EQ(settings->size(), QSize(840, 660));
    settings->close();
    // The settings outlive this test, so the key is removed to keep the pane from carrying over
    // into the next one.
    QSettings().remove(QuendelSettingsView::selectedPaneKey);

    // "Report a bug" opens its window, one at a time.
    QAction *report = app.mainWindow()->menus()->reportBugAction();
    report->trigger();
    // The second trigger must not add a window: the search by object name below has to find one, a
    // child of the main window that is still a window in its own right.
    report->trigger();
    const auto reportWindows = app.mainWindow()->findChildren<QWidget *>(QStringLiteral("report-bug"));
    ASSERT_EQ(reportWindows.size(), 1);
    EXPECT_TRUE(reportWindows.first()->isVisible());
    EXPECT_TRUE(reportWindows.first()->isWindow());
    reportWindows.first()->close();

    // Updates wait while a recording holds them back.
    QAction *check = app.mainWindow()->menus()->checkForUpdatesAction();
    EXPECT_TRUE(check->isEnabled());
    UpdaterManager::shared().setBlockedByRecording(true);
    EXPECT_FALSE(check->isEnabled());
    // The updater is shared by the whole process, so lifting the block both checks the way back
    // and leaves it free for later tests.
    UpdaterManager::shared().setBlockedByRecording(false);
    EXPECT_TRUE(check->isEnabled());
}

// The recording model presents the application's own HUD, whose screen-sharing preference is read
// again once the focus leaves the settings window where it is written.
TEST(QuendelApp, PresentsItsHUDAndRereadsTheScreenSharingPreference)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    pointApplicationAt(server);
    const QString hidePreference = QStringLiteral("recordingHUD.hideWhenScreenSharing");

    QuendelApp app;
    app.showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.mainWindow()));
    RecordingHUDWindowController &hud = app.recordingHUD();
    app.recordingModel().presentMeetingReady();
    ASSERT_TRUE(test::waitUntil([&] { return hud.isPanelVisible(); }));
    EXPECT_EQ(hud.panel()->accessibleName(), QStringLiteral("Quendel recording controls"));
    // The baseline: with the preference off, showing the HUD alone doesn't start the monitor.
    EXPECT_FALSE(hud.screenSharingMonitor().isStarted());

    // The HUD's settings action opens the settings window; the preference is switched on there.
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTheHUD(hud));
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr);
    // Written straight to the store while the settings window is open. The monitor is expected to
    // follow only after that window closes and the main window takes the focus.
    QSettings().setValue(hidePreference, true);
    settings->close();
    app.mainWindow()->activateWindow();
    EXPECT_TRUE(test::waitUntil([&] { return hud.screenSharingMonitor().isStarted(); }));
    // A running monitor must not hide the panel by itself; that takes a screen actually being
    // shared.
    EXPECT_TRUE(hud.isPanelVisible()) << "no screen is shared here";

    QSettings().remove(hidePreference);
    QSettings().remove(QuendelSettingsView::selectedPaneKey);
    // The preference is gone from the store, but it takes another trip through the settings window
    // for the focus to leave it and the value to be read again. `settings` is used once more, so
    // the controller must still hold the same window.
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTheHUD(hud));
    settings->close();
    app.mainWindow()->activateWindow();
    EXPECT_TRUE(test::waitUntil([&] { return !hud.screenSharingMonitor().isStarted(); }));
    app.recordingModel().closeHUD();
    EXPECT_TRUE(test::waitUntil([&] { return !hud.isPanelVisible(); }));
}

} // namespace
