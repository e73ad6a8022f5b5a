// The main window on small and scaled screens, under a real X server: it opens within the screen's
// available area, can be made as small as that area, and comes back at the size and place it
// closed at, unless that place is on no screen any more. Run at 2× on 1600×1000 and at 1× on
// 1366×768 (see CMakeLists.txt).

#include "appjourney.h"

#include "screenshotfolder.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountviewcontroller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

class MainWindowFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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

    /// The window's frame lies within the screen's available area.
    void expectOnScreen(const char *where)
    {
        const QRect frame = app->mainWindow()->frameGeometry();
        EXPECT_TRUE(available().contains(frame)) << where << ": frame " << frame.x() << ',' << frame.y() << ' '
                                                 << frame.width() << 'x' << frame.height() << " on "
                                                 << available().width() << 'x' << available().height();
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(MainWindowFitTest, OpensWithinTheScreenAndShrinksToIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QWidget *window = app->mainWindow();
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
    const QRect asked(screen.bottomRight() - QPoint(size.width(), size.height()) + QPoint(1, 1), size);
    app->mainWindow()->setGeometry(asked);
    processEventsFor(300ms);
    // Where the window took the place the user gave it.
    const QRect chosen = app->mainWindow()->geometry();
    ASSERT_TRUE(screen.contains(app->mainWindow()->frameGeometry()));
    app->mainWindow()->close();

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(app->mainWindow()->geometry(), chosen);
    app->mainWindow()->close();

    // A place on a screen that is gone: the window opens on the screen there is, within it.
    QSettings().setValue(QStringLiteral("mainWindow/geometry"), QRect(screen.right() + 4000, 200, 900, 600));
    ASSERT_NO_FATAL_FAILURE(start());
    expectOnScreen("after a screen went");
}

} // namespace
