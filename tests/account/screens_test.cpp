// Screenshots of the account popover and the bug report window in light and dark on a real X
// server, kept for review in the folder named by QUENDEL_SCREENSHOT_DIR (the build folder's
// "screenshots").

#include "account/accountpopover.h"
#include "account/accountviewmodel.h"
#include "account/reportbugview.h"
#include "account/workspaceswitcherview.h"
#include "session/workspacestore.h"
#include "reportfixture.h"
#include "ui/design/theme.h"
#include "screenshotfolder.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

// Reuses the report fixture for its session and server, and adds the shared theme, which outlives
// a single test and so has to be put back.
class AccountScreensTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        Theme::shared().applyToApplication();
        // With motion reduced, a picture is less likely to catch a widget halfway through a
        // transition.
        Theme::shared().appearance().setReduceMotion(true);
    }

    void TearDown() override
    {
        // An empty value takes the override away again. The theme is shared by the whole program,
        // so a forced scheme would carry over into later tests.
        Theme::shared().appearance().setColorScheme(std::nullopt);
        Theme::shared().appearance().setReduceMotion(std::nullopt);
        ReportTest::TearDown();
    }

    // A failed ASSERT in here leaves only this function; the calling test carries on with its next
    // picture.
    void save(QWidget &widget, const QString &name)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        // Being exposed does not mean that all layout and painting is done, so pending events run
        // for a while before the grab.
        processEventsFor(std::chrono::milliseconds(200));
        const QPixmap shot = widget.grab();
        EXPECT_FALSE(shot.isNull());
        ASSERT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + name)) << name.toStdString();
    }
};

TEST_F(AccountScreensTest, PopoverAndReportWindowInLightAndDark)
{
    // The platform is checked first, since other Qt platforms such as offscreen would draw
    // different pictures.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    signInByRefresh();
    server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}));
    server.on("GET", "/v1/subscription", Reply::json(200, {{"plan", "pro"}, {"period_end", 1767225600}}));
    server.on("GET", "/v1/usage", Reply::json(200, {{"used", 184}, {"limit", 1200}, {"ai_used", 12}, {"ai_limit", 500}}));
    APIClient client(manager(), server.serviceHosts());
    AccountViewModel account(client);
    await(account.load());
    // Declared before the settings, so the folder is destroyed after them and still exists when
    // they write their file.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    WorkspaceStore store(client, settings);
    server.on("GET", "/v1/workspaces",
              Reply::json(200, {{"workspaces", nlohmann::json::array({{{"uuid", "p-1"}, {"type", "personal"}, {"name", "Ada Byron"}},
                                                                     {{"uuid", "o-9"}, {"type", "organization"}, {"name", "Team 9"}},
                                                                     {{"uuid", "o-10"}, {"type", "organization"}, {"name", "Team 10"}}})}}));
    // The list has to be loaded before the loop: with no workspaces the switcher is disabled and
    // its popover does not open.
    await(store.refresh(true));

    // The scheme is set before the widgets are built, and each round builds new ones, so no
    // picture depends on a live change of colours.
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");

        AccountPopover popover(account, {});
        popover.show();
        save(popover, QStringLiteral("account-popover-") + suffix + QStringLiteral(".png"));
        popover.hide();

        WorkspaceSwitcherView switcher(store, settings, {}, false);
        switcher.resize(240, 36);
        switcher.show();
        switcher.togglePopover();
        // The popover is dereferenced next, so the test stops here if it did not open.
        ASSERT_TRUE(switcher.isPopoverPresented());
        save(*switcher.popover(), QStringLiteral("workspace-switcher-") + suffix + QStringLiteral(".png"));
        switcher.popover()->hide();

        ReportBugView window(manager(), server.serviceHosts());
        window.show();
        // Replaces the real log, whose times and lines differ between runs, with fixed text. It
        // comes after show() so that the opening of the window cannot overwrite it.
        window.model().setLogPreview(QStringLiteral("2026-12-16T10:00:00.000Z [INFO] [app] Started.\n"
                                                    "2026-12-16T10:00:01.000Z [INFO] [workspace] Selected validated "
                                                    "personal workspace 0f0e.\n"));
        save(window, QStringLiteral("report-bug-") + suffix + QStringLiteral(".png"));
    }
}

} // namespace
