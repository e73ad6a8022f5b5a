// The calendar connection in the settings window, worked with the pointer against the stand-in's
// demo: a failed load offers "Reload calendars", the three calendar preferences are switched, and
// an account is disconnected through its confirmation (cancelled once, then confirmed). A switch
// that fails to save brings its error into view; that pane is photographed in both schemes.

#include "shelljourney.h"

#include "app/quendelapp.h"
#include "calendar/calendarconnectionpanel.h"
#include "calendar/calendarconnectionview.h"
#include "screenshotfolder.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingssidebar.h"
#include "settings/settingstab.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/reply.h"
#include "testsupport.h"
#include "ui/design/theme.h"
#include "windowclick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSettings>
#include <QToolButton>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

class CalendarSettingsJourney : public ShellJourney {
protected:
    void TearDown() override
    {
        QSettings().remove(QuendelSettingsView::selectedPaneKey);
        ShellJourney::TearDown();
    }

    /// File › Settings…, then the Calendar row of the settings sidebar.
    CalendarConnectionView *openCalendarPane()
    {
        choose(QStringLiteral("File"), QStringLiteral("Settings…"));
        SettingsWindow *settings = nullptr;
        // The lambda assigns as well as tests, so `settings` holds the window once a poll finds
        // one. The checks here are EXPECTs followed by explicit returns of null, because ASSERT's
        // plain return doesn't compile in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return (settings = SettingsWindowController::shared().window()) && settings->isVisible(); }));
        if (!settings)
            return nullptr;
        auto *view = qobject_cast<QuendelSettingsView *>(settings->content());
        EXPECT_NE(view, nullptr);
        if (!view)
            return nullptr;
        QListWidget *rows = view->sidebar()->list();
        // Goes into the failure message only. The row to click is found by its title, so it
        // needn't sit at this index.
        const int row = int(settingstab::allTabs().indexOf(SettingsTab::Calendar));
        QListWidgetItem *item = nullptr;
        for (int index = 0; index < rows->count(); ++index)
            if (rows->item(index)->text() == settingstab::title(SettingsTab::Calendar))
                item = rows->item(index);
        EXPECT_NE(item, nullptr) << "no Calendar row (pane " << row << ")";
        if (!item)
            return nullptr;
        // A list item is no widget of its own, so the click goes to the viewport, in whose
        // coordinates visualItemRect answers.
        clickInWindow(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(item).center());
        CalendarConnectionView *pane = nullptr;
        // The pane is looked up afresh on each poll, as it may not exist until the click has been
        // handled. The wait asks for loading to have ended, not to have succeeded, so a pane whose
        // load failed passes too; the reload test depends on that.
        EXPECT_TRUE(waitUntil([&] {
            pane = settings->findChild<CalendarConnectionView *>();
            return pane && pane->isVisible() && !pane->isLoading();
        }));
        return pane;
    }

    /// Clicks `control` once it is scrolled into the pane's view.
    static void press(CalendarConnectionView *pane, QWidget *control)
    {
        // A control outside the viewport can't be hit. The events processed next let the scrolling
        // take effect before the click's position is worked out.
        pane->panel()->scrollArea()->ensureWidgetVisible(control);
        processEventsFor(50ms);
        clickInWindow(control);
    }

    int requestCount(const QByteArray &method, const QByteArray &path)
    {
        return int(server().requests(method, path).size());
    }
};

TEST_F(CalendarSettingsJourney, ReloadAfterAFailureThePreferenceSwitchesAndADisconnectThroughItsConfirmation)
{
    // The first load fails: the pane offers "Reload calendars".
    const auto failing = server().on("GET", "/v1/calendar/connections",
                                     standin::Reply::json(503, {{"message", "Calendars are resting."}}));
    // The failing route has to be in place before this call, because opening the pane starts the
    // load that should fail.
    CalendarConnectionView *pane = openCalendarPane();
    ASSERT_NE(pane, nullptr);
    CalendarConnectionPanel *panel = pane->panel();
    ASSERT_TRUE(waitUntil([&] { return panel->errorCard()->isVisible(); }));
    server().removeRoute(failing);
    const int loads = requestCount("GET", "/v1/calendar/connections");
    press(pane, panel->reloadButton());
    // The count comes first because the pane may still be idle just after the click: a wait on
    // isLoading alone could end before the reload had begun.
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/v1/calendar/connections") > loads; }));
    ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->connection().has_value(); }));
    EXPECT_FALSE(panel->errorCard()->isVisible());
    ASSERT_FALSE(panel->accountRows().isEmpty());

    // Each switch writes the preferences with its own value turned over.
    const struct {
        CalendarPreference preference;
        // The key of this preference in the JSON body of the PUT, where its value is read back as
        // a bool.
        const char *field;
    } switches[] = {{CalendarPreference::Reminders, "reminders_enabled"},
                    {CalendarPreference::EventTitle, "event_title_enabled"},
                    {CalendarPreference::SpeakerNames, "speaker_names_enabled"}};
    for (const auto &entry : switches) {
        SCOPED_TRACE(entry.field);
        QAbstractButton *toggle = panel->preferenceSwitch(entry.preference);
        ASSERT_NE(toggle, nullptr);
        ASSERT_TRUE(waitUntil([&] { return toggle->isVisible() && toggle->isEnabled(); }));
        // Read just before the click, as the expected result depends on it: a switch that starts
        // on must send false and end unchecked, one that starts off must send true and end
        // checked.
        const bool before = toggle->isChecked();
        const int writes = requestCount("PUT", "/v1/calendar/preferences");
        press(pane, toggle);
        ASSERT_TRUE(waitUntil([&] { return requestCount("PUT", "/v1/calendar/preferences") == writes + 1; }));
        const auto body = server().requests("PUT", "/v1/calendar/preferences").last().jsonBody();
        // Must hold before the next line, which reads the key from a const object, where looking
        // up an absent key isn't allowed.
        ASSERT_TRUE(body.contains(entry.field)) << body.dump();
        EXPECT_EQ(body[entry.field].get<bool>(), !before);
        // Waiting for the pane to be idle also keeps the next round from clicking while this save
        // is under way.
        EXPECT_TRUE(waitUntil([&] { return toggle->isChecked() == !before && !pane->isBusy(); }));
    }

    // Disconnect asks first; Cancel keeps the account.
    const int accounts = int(panel->accountRows().size());
    // Opens the first account's menu, clicks its disconnect action and waits for the confirmation.
    // An ASSERT in here leaves only the lambda, so the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE; otherwise the test would go on to use a confirmation that may be
    // null.
    const auto chooseDisconnect = [&] {
        const CalendarConnectionPanel::AccountRow &row = panel->accountRows().first();
        pane->panel()->scrollArea()->ensureWidgetVisible(row.menuButton);
        processEventsFor(50ms);
        ASSERT_TRUE(clickOpeningMenu(row.menuButton, [&](QMenu *menu) {
            clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(row.disconnect).center());
        }));
        ASSERT_TRUE(waitUntil([&] { return pane->disconnectConfirmation() && pane->disconnectConfirmation()->isVisible(); }));
    };
    ASSERT_NO_FATAL_FAILURE(chooseDisconnect());
    QMessageBox *confirmation = pane->disconnectConfirmation();
    EXPECT_EQ(confirmation->text(), QStringLiteral("Disconnect Google Calendar?"));
    QAbstractButton *cancel = nullptr;
    QAbstractButton *disconnect = nullptr;
    for (QAbstractButton *button : confirmation->buttons())
        (button->text() == QStringLiteral("Disconnect") ? disconnect : cancel) = button;
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(disconnect, nullptr);
    EXPECT_NE(confirmation->defaultButton(), disconnect) << "Return must not disconnect";
    clickInWindow(cancel);
    // Something that should not happen can't be waited for, so events run for 300 ms to give an
    // unwanted DELETE time to arrive before the count is read.
    processEventsFor(300ms);
    EXPECT_EQ(requestCount("DELETE", "/v1/calendar/connections/{id}"), 0);
    EXPECT_EQ(int(panel->accountRows().size()), accounts);

    ASSERT_NO_FATAL_FAILURE(chooseDisconnect());
    // Asked for again instead of reusing the earlier pointer, since the pane may show a different
    // box this time.
    confirmation = pane->disconnectConfirmation();
    for (QAbstractButton *button : confirmation->buttons())
        if (button->text() == QStringLiteral("Disconnect"))
            clickInWindow(button);
    ASSERT_TRUE(waitUntil([&] { return requestCount("DELETE", "/v1/calendar/connections/{id}") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !pane->isBusy() && int(panel->accountRows().size()) == accounts - 1; }));
}

TEST_F(CalendarSettingsJourney, ScreenshotOfASwitchThatFailsToSaveWithItsErrorInView)
{
    CalendarConnectionView *pane = openCalendarPane();
    ASSERT_NE(pane, nullptr);
    CalendarConnectionPanel *panel = pane->panel();
    QAbstractButton *toggle = panel->preferenceSwitch(CalendarPreference::SpeakerNames);
    ASSERT_TRUE(waitUntil([&] { return toggle->isVisible() && toggle->isEnabled(); }));

    // The last switch, far below the error's place at the top of the page, fails to save.
    server().once("PUT", "/v1/calendar/preferences", standin::Reply::json(500, {{"message", "Preferences are resting."}}));
    press(pane, toggle);
    ASSERT_TRUE(waitUntil([&] { return panel->errorCard()->isVisible() && !pane->isBusy(); }));
    QWidget *viewport = panel->scrollArea()->viewport();
    // Taken once, for the failure message; a negative y means that the card lies above the visible
    // part. The wait measures again on each poll, as the page may still be scrolling.
    const QRect card(panel->errorCard()->mapTo(viewport, QPoint(0, 0)), panel->errorCard()->size());
    EXPECT_TRUE(waitUntil([&] {
        const QRect shown(panel->errorCard()->mapTo(viewport, QPoint(0, 0)), panel->errorCard()->size());
        return viewport->rect().contains(shown);
    })) << "the error card is at " << card.y() << " in a viewport " << viewport->height() << " high";

    AppearanceProvider &appearance = Theme::shared().appearance();
    // The theme is shared by the whole process. The guard lifts the override however the test
    // ends, so later tests don't inherit a fixed scheme.
    const auto followDesktopAgain = qScopeGuard([&] { appearance.setColorScheme(std::nullopt); });
    for (const auto &[scheme, name] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
        appearance.setColorScheme(scheme);
        processEventsFor(300ms);
        const QString path = screenshotFolder() + QStringLiteral("/settings-calendar-preference-error-") + QLatin1String(name)
            + QStringLiteral(".png");
        EXPECT_TRUE(pane->window()->grab().save(path)) << path.toStdString();
    }
}

} // namespace
} // namespace quendel::test
