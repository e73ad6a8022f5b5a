// The main window on small and scaled screens, under a real X server and a window manager: it opens
// within the screen's available area with its title bar, can be made as small as that area, and
// comes back at the size and place it closed at, unless that place is on no screen any more. The
// other windows it opens (settings, the bug report) keep their frames on the screen too. Run at 2×
// on 1600×1000 and at 1× on 1366×768 (see CMakeLists.txt).

#include "appjourney.h"

#include "screenshotfolder.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountviewcontroller.h"
#include "app/applicationmenus.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "windowclick.h"
#include "windowmanager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

std::string printed(const QRect &rect)
{
    return std::to_string(rect.x()) + ',' + std::to_string(rect.y()) + ' ' + std::to_string(rect.width()) + 'x'
        + std::to_string(rect.height());
}

class MainWindowFitTest : public WindowManagedTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WindowManagedTest::SetUp());
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        QSettings().remove(QStringLiteral("mainWindow"));
    }

    void TearDown() override
    {
        if (app && app->authManager().isAuthenticated())
            app->authManager().signOut();
        app.reset();
        QSettings().remove(QStringLiteral("mainWindow"));
    }

    /// A new application with its main window shown and signed in (so its toolbar counts too).
    void start()
    {
        app.reset();
        app = std::make_unique<QuendelApp>();
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
        ASSERT_TRUE(signIn(*app, browser));
        ASSERT_TRUE(waitUntil([&] {
            auto *view = qobject_cast<AccountView *>(app->mainWindow()->rootView()->currentScreen());
            return view && view->controller() && !view->controller()->transcriptsModel().transcripts().isEmpty();
        }));
        processEventsFor(300ms);
    }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    /// `window`'s frame, title bar included, lies within the screen's available area once the
    /// window manager has framed it.
    static void expectOnScreen(const QWidget *window, const char *where)
    {
        waitUntil([&] { return available().contains(window->frameGeometry()); }, 3s);
        EXPECT_TRUE(available().contains(window->frameGeometry()))
            << where << ": frame " << printed(window->frameGeometry()) << " on " << printed(available());
    }
    void expectOnScreen(const char *where) { expectOnScreen(app->mainWindow(), where); }

    /// Framed windows get their title bar above the client area; frameless ones are their own frame.
    static bool framed(const QWidget *window)
    {
        return waitUntil([&] { return window->frameGeometry().top() < window->geometry().top(); }, 10s);
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(MainWindowFitTest, OpensWithinTheScreenAndShrinksToIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QWidget *window = app->mainWindow();
    ASSERT_TRUE(framed(window)) << "the window manager gives the main window a title bar";
    expectOnScreen("at the start");
    EXPECT_LE(window->minimumWidth(), available().width());
    EXPECT_LE(window->minimumHeight(), available().height());

    // Made as small as it goes, the signed-in window with its toolbar still fits.
    window->resize(1, 1);
    processEventsFor(300ms);
    expectOnScreen("at its smallest");

    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    const QString name = QStringLiteral("/app-mainwindow-fit-%1x%2-scale%3")
                             .arg(QGuiApplication::primaryScreen()->geometry().width())
                             .arg(QGuiApplication::primaryScreen()->geometry().height())
                             .arg(scale);
    window->resize(window->maximumSize().boundedTo(available().size()));
    window->move(available().topLeft());
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        processEventsFor(300ms);
        const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        EXPECT_TRUE(window->screen()->grabWindow(0).save(screenshotFolder() + name + suffix + QStringLiteral(".png")));
    }
    Theme::shared().appearance().setColorScheme(std::nullopt);
}

TEST_F(MainWindowFitTest, ComesBackWhereItClosedButNeverOffTheScreens)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QRect screen = available();
    const QSize size(qMin(screen.width(), qMax(app->mainWindow()->minimumWidth(), screen.width() * 7 / 8)),
                     qMin(screen.height(), qMax(app->mainWindow()->minimumHeight(), screen.height() * 9 / 10)));
    // The user makes it smaller and puts it in the bottom right corner, its frame against the edges.
    ASSERT_TRUE(framed(app->mainWindow()));
    const QMargins frame(app->mainWindow()->geometry().left() - app->mainWindow()->frameGeometry().left(),
                         app->mainWindow()->geometry().top() - app->mainWindow()->frameGeometry().top(),
                         app->mainWindow()->frameGeometry().right() - app->mainWindow()->geometry().right(),
                         app->mainWindow()->frameGeometry().bottom() - app->mainWindow()->geometry().bottom());
    const QSize client = size.shrunkBy(frame);
    app->mainWindow()->resize(client);
    processEventsFor(300ms);
    app->mainWindow()->move(screen.right() + 1 - app->mainWindow()->frameGeometry().width(),
                            screen.bottom() + 1 - app->mainWindow()->frameGeometry().height());
    waitUntil([&] { return app->mainWindow()->frameGeometry().bottomRight() == screen.bottomRight(); }, 3s);
    processEventsFor(300ms);
    // Where the window took the place the user gave it.
    const QRect chosen = app->mainWindow()->geometry();
    ASSERT_TRUE(screen.contains(app->mainWindow()->frameGeometry()));
    app->mainWindow()->close();

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(framed(app->mainWindow()));
    processEventsFor(300ms);
    EXPECT_EQ(app->mainWindow()->geometry(), chosen);
    expectOnScreen("where it closed");
    app->mainWindow()->close();

    // A place on a screen that is gone: the window opens on the screen there is, within it.
    QSettings().setValue(QStringLiteral("mainWindow/geometry"), QRect(screen.right() + 4000, 200, 900, 600));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(framed(app->mainWindow()));
    expectOnScreen("after a screen went");
}

TEST_F(MainWindowFitTest, TheWindowsItOpensKeepTheirFramesOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QMainWindow *window = app->mainWindow();
    ASSERT_TRUE(framed(window));
    expectOnScreen("the main window");

    // Settings…, with its shortcut.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow *settings = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (settings = SettingsWindowController::shared().window()) && settings->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    processEventsFor(300ms);
    expectOnScreen(settings, "the settings window");
    settings->close();
    ASSERT_TRUE(waitUntil([&] { return !settings->isVisible(); }));

    // Help, then "Report a bug", from the menu bar.
    QAction *help = nullptr;
    for (QAction *menu : window->menuBar()->actions())
        if (menu->menu() && menu->menu()->actions().contains(app->mainWindow()->menus()->reportBugAction()))
            help = menu;
    ASSERT_TRUE(help);
    ASSERT_TRUE(clickOpeningMenu(window->menuBar(), [&](QMenu *menu) {
        clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(app->mainWindow()->menus()->reportBugAction()).center());
    }, Qt::LeftButton, window->menuBar()->actionGeometry(help).center()));
    QWidget *report = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != window && top->windowTitle() == QStringLiteral("Report a bug"))
                report = top;
        return report != nullptr;
    }));
    ASSERT_TRUE(framed(report)) << "a dialog of the main window, with a title bar";
    expectOnScreen(report, "the bug report window");
    const QString name = QStringLiteral("/app-report-bug-fit-%1x%2-scale%3.png")
                             .arg(QGuiApplication::primaryScreen()->geometry().width())
                             .arg(QGuiApplication::primaryScreen()->geometry().height())
                             .arg(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotFolder() + name));
    report->close();
}

} // namespace
