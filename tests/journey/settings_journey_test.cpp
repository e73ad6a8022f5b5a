// The settings window reached the user's way from the running application against the stand-in's
// demo: Settings… (Ctrl+,), the account menu and the recording panel, every pane, and a save.

#include "shelljourney.h"

#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "core/preferences.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "screenshotfolder.h"
#include "account/accountpopover.h"
#include "billing/plansbillingmodel.h"
#include "settings/billingusagebar.h"
#include "settings/plansbillingview.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingsaccountpane.h"
#include "settings/settingsconnectionspane.h"
#include "settings/settingspreferencespane.h"
#include "settings/settingsregionpane.h"
#include "settings/settingssavefooter.h"
#include "settings/settingssidebar.h"
#include "settings/settingsviewmodel.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/demobilling.h"
#include "standin/demosettings.h"
#include "testsupport.h"
#include "window/accountmenupresenter.h"
#include "window/accountview.h"
#include "ui/design/theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

// Scrolls every pane holding `widget` to it, as a user does before clicking.
void scrollTo(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            scroll->ensureWidgetVisible(widget);
    processEventsFor(30ms);
}

void clickButton(QWidget *button)
{
    ASSERT_NE(button, nullptr);
    scrollTo(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// A check box or radio button answers clicks on its mark and its text only.
void clickMark(QWidget *button)
{
    ASSERT_NE(button, nullptr);
    scrollTo(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

class SettingsJourney : public ShellJourney {
protected:
    void TearDown() override
    {
        Preferences::shared().setValue(QuendelSettingsView::selectedPaneKey, QString());
        Preferences::shared().setValue(SettingsPreferencesPane::hideHUDWhenScreenSharingKey, false);
        ShellJourney::TearDown();
    }

    /// Ctrl+, in the main window, then the settings loaded.
    QuendelSettingsView *openSettings()
    {
        press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        return loadedSettings();
    }

    QuendelSettingsView *loadedSettings()
    {
        SettingsWindow *window = SettingsWindowController::shared().window();
        if (!window || !waitUntil([&] { return window->isVisible(); }))
            return nullptr;
        auto *view = qobject_cast<QuendelSettingsView *>(window->content());
        if (!view || !waitUntil([&] { return view->model().hasSettings() && view->currentPane(); }))
            return nullptr;
        return view;
    }

    /// Clicks the pane's row in the sidebar.
    void visit(QuendelSettingsView *view, SettingsTab tab)
    {
        QListWidget *list = view->sidebar()->list();
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text() != settingstab::title(tab))
                continue;
            const QRect area = list->visualItemRect(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
            ASSERT_TRUE(waitUntil([&] { return view->selectedTab() == tab && view->currentPane(); }));
            return;
        }
        FAIL() << "no row " << settingstab::rawValue(tab).toStdString();
    }

    template <typename Pane>
    Pane *pane(QuendelSettingsView *view) const
    {
        return view->currentPane()->findChild<Pane *>();
    }

    nlohmann::json storedSettings() const { return demo().settings->state(); }
};

TEST_F(SettingsJourney, CtrlCommaOpensEveryPaneAndASavedNameComesBackWithoutMovingTheRegion)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    const nlohmann::json regionBefore = storedSettings()["preferences"]["data_region"];

    for (SettingsTab tab : settingstab::allTabs()) {
        visit(view, tab);
        if (HasFatalFailure())
            return;
    }

    visit(view, SettingsTab::Account);
    QLineEdit *firstName = pane<SettingsAccountPane>(view)->firstNameField();
    firstName->selectAll();
    QTest::keyClicks(firstName, QStringLiteral("Ada"));
    clickButton(view->saveFooter()->button());
    ASSERT_TRUE(waitUntil([&] { return storedSettings()["profile"]["first_name"] == "Ada"; }));
    EXPECT_EQ(storedSettings()["preferences"]["data_region"], regionBefore);
    EXPECT_FALSE(server().requests("POST", "/v1/settings").last().jsonBody().contains("data_region"));
    ASSERT_TRUE(waitUntil([&] { return view->saveFooter()->statusText() == QStringLiteral("Settings saved"); }));

    SettingsWindowController::shared().window()->close();
    choose(QStringLiteral("File"), QStringLiteral("Settings…"));
    view = loadedSettings();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(pane<SettingsAccountPane>(view)->firstNameField()->text(), QStringLiteral("Ada"));
}

TEST_F(SettingsJourney, EveryDraftPaneSavesAndTheConnectionsHandOverTheWebSettings)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);

    visit(view, SettingsTab::Preferences);
    clickMark(pane<SettingsPreferencesPane>(view)->subscribeToggle());
    clickButton(view->saveFooter()->button());
    ASSERT_TRUE(waitUntil([&] { return storedSettings()["preferences"]["subscribe"] == true; }));

    visit(view, SettingsTab::Region);
    QRadioButton *europe = view->currentPane()->findChild<QRadioButton *>(QStringLiteral("settingsRegion_eu"));
    ASSERT_NE(europe, nullptr);
    clickMark(europe);
    clickButton(view->saveFooter()->button());
    ASSERT_TRUE(waitUntil([&] { return storedSettings()["preferences"]["data_region"] == "eu"; }));

    visit(view, SettingsTab::Connections);
    auto *connections = pane<SettingsConnectionsPane>(view);
    const int opened = browser().opened;
    clickButton(connections->openWebSettingsButton());
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    EXPECT_EQ(browser().addresses.last().path(), QStringLiteral("/settings"));
    EXPECT_EQ(browser().addresses.last().port(), server().port());
}

TEST_F(SettingsJourney, TheRecordingPanelsSettingsOpenThePreferencesAndItsSwitchAppliesAtOnce)
{
    RecordingHUDWindowController &hud = app().recordingHUD();
    app().recordingModel().presentMeetingReady();
    ASSERT_TRUE(waitUntil([&] { return hud.isPanelVisible(); }));
    app().recordingModel().openSettingsFromHUD();
    QuendelSettingsView *view = loadedSettings();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedTab(), SettingsTab::Preferences);
    EXPECT_FALSE(hud.screenSharingMonitor().isStarted());
    clickMark(pane<SettingsPreferencesPane>(view)->hideHUDToggle());
    EXPECT_TRUE(waitUntil([&] { return hud.screenSharingMonitor().isStarted(); })) << "no restart, no window change";
    EXPECT_FALSE(view->saveFooter()->button()->isEnabled());
    clickMark(pane<SettingsPreferencesPane>(view)->hideHUDToggle());
    EXPECT_TRUE(waitUntil([&] { return !hud.screenSharingMonitor().isStarted(); }));
    app().recordingModel().closeHUD();
}

TEST_F(SettingsJourney, TheAccountMenuOpensTheSettings)
{
    click(QStringLiteral("accountButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("account-popover")) != nullptr; }));
    click(QStringLiteral("accountSettingsRow"));
    EXPECT_NE(loadedSettings(), nullptr);
}

TEST_F(SettingsJourney, TheBillingPaneShowsThePlanUsageAndPlansAndHandsTheCheckoutToTheBrowser)
{
    // The account menu tells the plan and the usage; its Settings… leads on to the billing pane.
    click(QStringLiteral("accountButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("account-popover")) != nullptr; }));
    EXPECT_EQ(accountView()->accountMenu()->popover()->planValue()->text(), QStringLiteral("pro"));
    click(QStringLiteral("accountSettingsRow"));
    QuendelSettingsView *view = loadedSettings();
    ASSERT_NE(view, nullptr);
    visit(view, SettingsTab::Billing);
    auto *billing = qobject_cast<PlansBillingView *>(view->currentPane());
    ASSERT_NE(billing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return billing->model().hasSnapshot(); }));
    processEventsFor(50ms);
    const QStringList texts = billing->visibleTexts();
    for (const char *shown : {"Pro", "Usage this month", "Saved recordings", "Quarterly planning",
                              "Customer interview with the design team", "Compare plans", "Free", "Team",
                              "$15.00/month", "$20.00/month per seat"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_EQ(billing->usageBars().size(), 2);

    const int opened = browser().opened;
    auto *change = billing->findChild<QPushButton *>(QStringLiteral("billingChoose_team"));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), QStringLiteral("Change plan"));
    clickButton(change);
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    EXPECT_EQ(browser().addresses.last().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(browser().addresses.last().path(), QStringLiteral("/payment/checkout"));
    const auto checkouts = server().requests("POST", "/v1/billing/checkout");
    ASSERT_EQ(checkouts.size(), 1);
    EXPECT_EQ(checkouts.last().jsonBody(), nlohmann::json({{"currency", "USD"}, {"interval", "month"}, {"plan", "team"}}));

    // A held-back recording goes back into processing.
    clickButton(billing->findChild<QPushButton *>(QStringLiteral("billingRetry_upl-0042")));
    ASSERT_TRUE(waitUntil([&] { return demo().billing->snapshot()["blocked_recordings"].size() == 1 && !billing->model().isBusy(); }));
    EXPECT_TRUE(billing->visibleTexts().contains(QStringLiteral("Your saved recording is queued for transcription.")));
}

TEST_F(SettingsJourney, SettingsPanesScreenshot)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    // The look the application's main installs: its style, font and the palette that follows the scheme.
    Theme::shared().applyToApplication();
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    AppearanceProvider &appearance = Theme::shared().appearance();
    const auto followDesktopAgain = qScopeGuard([&] { appearance.setColorScheme(std::nullopt); });
    const QString folder = screenshotFolder();
    SettingsWindow *window = SettingsWindowController::shared().window();
    for (const auto &[scheme, name] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
        appearance.setColorScheme(scheme);
        for (SettingsTab tab : settingstab::allTabs()) {
            visit(view, tab);
            if (auto *billing = qobject_cast<PlansBillingView *>(view->currentPane()))
                ASSERT_TRUE(waitUntil([&] { return billing->model().hasSnapshot(); }));
            processEventsFor(200ms);
            EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/settings-") + settingstab::rawValue(tab)
                                            + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png")));
        }
    }
}

} // namespace
} // namespace quendel::test
