// Screenshots of the application's windows as a user sees them: run under Xvfb against the
// stand-in service, kept in the folder named by QUENDEL_SCREENSHOT_DIR (the build folder's
// "screenshots").

#include "app/mainwindow.h"
#include "appjourney.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/accountwindowtoolbar.h"
#include "window/updatenoticeoverlay.h"
#include "window/transcriptreadercolumn.h"
#include "standin/demolibrary.h"
#include "app/quendelapp.h"
#include "browserhandler.h"
#include "session/authmanager.h"
#include "session/views/authrootview.h"
#include "session/views/loginview.h"
#include "settings/settingswindowcontroller.h"
#include "standin/demoroutes.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "screenshotfolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

// Walks one application instance from the sign-in page through the signed-in window and an open
// transcript to the settings window, saving a picture at each stop. The server and the environment
// variables come first, then the application, whose requests the local server answers. Each stop
// waits for a state, such as a loaded transcript, before saveScreenshot() reads the pixels from
// the X server. Signing out at the end checks that the toolbar goes with the view that brought it.
QString screenshotPath(const QString &name)
{
    return quendel::test::screenshotFolder() + QLatin1Char('/') + name;
}

// The window as the X server shows it, decorations left to the window manager.
void saveScreenshot(QWidget &window, const QString &name)
{
    // grabWindow() copies what the server currently shows, so the window needs time to be mapped
    // and painted; a grab made at once could catch an unfinished frame.
    QTest::qWait(200);
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(shot.save(screenshotPath(name)));
}

TEST(AppScreenshots, SignInMainWindowAndSettings)
{
    // Reading a window's pixels back by its id relies on a real X server, so another platform
    // plugin stops the test here.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    standin::installDemoRoutes(server);
    standin::installDemoLibrary(server);
    const QByteArray address = server.baseUrl().toString().toUtf8();
    // Set before QuendelApp is constructed below, so the hosts are in place from its first
    // request.
    for (const char *variable : {"QUENDEL_API_HOST", "QUENDEL_WEB_HOST", "QUENDEL_APP_HOST", "QUENDEL_AUDIO_HOST", "QUENDEL_CHAT_HOST"})
        qputenv(variable, address);
    qputenv("QUENDEL_CRASH_REPORT_URL", address + "/crash-reports");
    test::BrowserHandler browser;
    // The sign-in click hands an http address to the desktop; this handler loads it in the test
    // process instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");

    QuendelApp app;
    app.showMainWindow();
    MainWindow *window = app.mainWindow();
    window->resize(1440, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    AuthRootView *root = window->rootView();
    ASSERT_TRUE(test::waitUntil([&] { return !root->isRestoring(); }));
    saveScreenshot(*window, QStringLiteral("app-sign-in.png"));

    test::clickInWindow(root->findChild<LoginView *>()->signInButton());
    ASSERT_TRUE(test::waitUntil([&] { return app.authManager().isAuthenticated(); }));
    test::processEventsFor(std::chrono::milliseconds(500));
    saveScreenshot(*window, QStringLiteral("app-signed-in.png"));

    // The demo library's first transcript in the reader, wide and narrow.
    auto *accountView = qobject_cast<AccountView *>(root->currentScreen());
    ASSERT_NE(accountView, nullptr);
    // The signed-in view's toolbar sits on the window, with the update notice over the content.
    QPointer<QToolBar> toolbar = accountView->toolbar();
    ASSERT_FALSE(toolbar.isNull());
    EXPECT_EQ(toolbar->parentWidget(), window);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_NE(accountView->findChild<UpdateNoticeOverlay *>(), nullptr);
    TranscriptListViewModel &list = accountView->controller()->transcriptsModel();
    // The list fills asynchronously, and first() below must not be called on an empty list.
    ASSERT_TRUE(test::waitUntil([&] { return !list.transcripts().isEmpty(); }));
    ASSERT_TRUE(test::clickLibraryRow(*accountView, list.transcripts().first().recordId));
    ASSERT_TRUE(test::waitUntil([&] { return accountView->controller()->hasLoadedDetail(); }));
    ASSERT_EQ(accountView->routedContent(), accountView->readerColumn());
    // The loaded detail only says the data is there; this gives layout and painting time to
    // follow.
    test::processEventsFor(std::chrono::milliseconds(500));
    saveScreenshot(*window, QStringLiteral("app-main-1440x900.png"));
    window->resize(1000, 700);
    test::processEventsFor(std::chrono::milliseconds(500));
    saveScreenshot(*window, QStringLiteral("app-main-1000x700.png"));

    SettingsWindowController::shared().show();
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    saveScreenshot(*settings, QStringLiteral("app-settings.png"));
    settings->close();

    app.authManager().signOut();
    // Objects released with deleteLater() normally go when control returns to the event loop.
    // Sending their deferred deletes here destroys them before the toolbar is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toolbar.isNull()) << "the toolbar leaves with the signed-in view";
    // The handler points at the local `browser`, so it is withdrawn before that object goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

} // namespace
