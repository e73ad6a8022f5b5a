// The connection panel's states: standalone and embedded, loading, busy, failed, with and
// without accounts, the account rows' names and health, and the alerts warning; and the view's
// alerts check against the session bus with and without a notification service.

#include "calendar/calendarconnectionpanel.h"
#include "calendar/calendarelidedlabel.h"
#include "calendar/calendarpanelsection.h"
#include "calendarconnectionfixture.h"
#include "platform/notifications/testnotificationserver.h"
#include "ui/design/theme.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

namespace quendel::test {
namespace {

using namespace std::chrono_literals;

CalendarAccount account(qint64 id, std::optional<QString> email, std::optional<QString> name,
                        std::optional<QString> health = QStringLiteral("active"))
{
    return CalendarAccount{id, std::move(email), std::move(name), std::move(health)};
}

CalendarConnections connectionsOf(QList<CalendarAccount> accounts)
{
    return CalendarConnections{std::move(accounts), CalendarPreferences{true, false, std::nullopt}};
}

bool shown(QWidget *widget, QWidget *panel)
{
    return widget && widget->isVisibleTo(panel);
}

class CalendarConnectionPanelTest : public ::testing::Test {
protected:
    void TearDown() override { Theme::shared().appearance().setColorScheme(std::nullopt); }
};

TEST_F(CalendarConnectionPanelTest, WhatEachStateShows)
{
    const CalendarConnections none = connectionsOf({});
    const CalendarConnections one = connectionsOf({account(1, QStringLiteral("a@example.invalid"), std::nullopt)});
    const struct {
        const char *name;
        bool embedded;
        std::optional<CalendarConnections> connection;
        bool loading;
        bool busy;
        std::optional<QString> error;
        // What shows and what is enabled.
        bool emptyLine, loadingLine, errorCard, preferences, busyNote;
        bool commandsEnabled, closeEnabled;
    } cases[] = {
        {"first load running", false, std::nullopt, true, false, std::nullopt, false, true, false, false, false, false, true},
        {"no accounts", false, none, false, false, std::nullopt, true, false, false, true, false, true, true},
        {"failed first load", false, std::nullopt, false, false, QStringLiteral("Offline"), false, false, true, false, false,
         true, true},
        {"busy", false, one, false, true, std::nullopt, false, false, false, true, true, false, false},
        {"reloading with accounts", false, one, true, false, std::nullopt, false, false, false, true, false, false, true},
        {"embedded, failed reload", true, one, false, false, QStringLiteral("Offline"), false, false, true, true, false,
         true, true},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        CalendarConnectionPanel panel(item.embedded);
        CalendarConnectionPanelState state;
        state.connection = item.connection;
        state.isLoading = item.loading;
        state.isBusy = item.busy;
        state.error = item.error;
        panel.setState(state);
        panel.resize(560, 640);

        EXPECT_EQ(shown(panel.emptyLabel(), &panel), item.emptyLine);
        EXPECT_EQ(shown(panel.loadingRow(), &panel), item.loadingLine);
        EXPECT_EQ(shown(panel.errorCard(), &panel), item.errorCard);
        EXPECT_EQ(shown(panel.preferencesSection(), &panel), item.preferences);
        EXPECT_TRUE(shown(panel.connectButton(), &panel));
        EXPECT_EQ(panel.connectButton()->isEnabled(), item.commandsEnabled);
        EXPECT_EQ(panel.reloadButton()->isEnabled(), item.commandsEnabled);
        for (const auto preference : {CalendarPreference::Reminders, CalendarPreference::EventTitle,
                                      CalendarPreference::SpeakerNames})
            EXPECT_EQ(panel.preferenceSwitch(preference)->isEnabledTo(&panel), item.commandsEnabled);
        for (const auto &row : panel.accountRows())
            EXPECT_EQ(row.row->isEnabled(), item.commandsEnabled);
        if (item.error) {
            EXPECT_EQ(panel.errorLabel()->text(), *item.error);
        }
        if (item.embedded) {
            EXPECT_EQ(panel.titleBar(), nullptr);
            EXPECT_EQ(panel.closeButton(), nullptr);
            EXPECT_EQ(panel.footer(), nullptr);
            EXPECT_EQ(panel.doneButton(), nullptr);
        } else {
            EXPECT_EQ(panel.closeButton()->shortcut(), QKeySequence(Qt::Key_Escape));
            EXPECT_EQ(panel.doneButton()->shortcut(), QKeySequence(Qt::Key_Return));
            EXPECT_EQ(panel.closeButton()->isEnabled(), item.closeEnabled);
            EXPECT_EQ(panel.doneButton()->isEnabled(), item.closeEnabled);
            EXPECT_EQ(shown(panel.busyLabel(), &panel), item.busyNote);
        }
    }
}

TEST_F(CalendarConnectionPanelTest, TheBackgroundFollowsTheAppearanceAndThePlace)
{
    const struct {
        ColorScheme scheme;
        bool embedded;
        QColor color;
    } cases[] = {
        {ColorScheme::Dark, true, QColor(19, 21, 28)},
        {ColorScheme::Dark, false, QColor(29, 32, 41)},
        {ColorScheme::Light, true, QColor::fromRgbF(0.985f, 0.986f, 0.993f)},
        {ColorScheme::Light, false, QColor::fromRgbF(0.925f, 0.932f, 0.956f)},
    };
    for (const auto &item : cases) {
        Theme::shared().appearance().setColorScheme(item.scheme);
        CalendarConnectionPanel panel(item.embedded);
        panel.resize(400, 300);
        EXPECT_EQ(panel.backgroundColor(), item.color);
        const QImage image = panel.grab().toImage();
        EXPECT_EQ(image.pixelColor(2, image.height() / 2).rgb(), item.color.rgb()) << item.embedded;
    }
}

TEST_F(CalendarConnectionPanelTest, AccountRowsShowNameHealthAndTheirCommands)
{
    const struct {
        CalendarAccount account;
        const char *name;
        bool healthy;
    } cases[] = {
        {account(1, QStringLiteral("a@example.invalid"), QStringLiteral("Alex")), "a@example.invalid", true},
        {account(2, std::nullopt, QStringLiteral("Alex")), "Alex", true},
        {account(3, std::nullopt, std::nullopt), "Google Calendar", true},
        {account(4, QStringLiteral("b@example.invalid"), std::nullopt, QStringLiteral("Active")), "b@example.invalid", false},
        {account(5, QStringLiteral("c@example.invalid"), std::nullopt, QStringLiteral("expired")), "c@example.invalid", false},
        {account(6, QStringLiteral("d@example.invalid"), std::nullopt, std::nullopt), "d@example.invalid", false},
    };
    QList<CalendarAccount> accounts;
    for (const auto &item : cases)
        accounts.append(item.account);
    CalendarConnectionPanel panel(false);
    CalendarConnectionPanelState state;
    state.connection = connectionsOf(accounts);
    panel.setState(state);
    QSignalSpy connects(&panel, &CalendarConnectionPanel::connectRequested);
    QSignalSpy disconnects(&panel, &CalendarConnectionPanel::disconnectRequested);

    ASSERT_EQ(panel.accountRows().size(), std::size(cases));
    for (qsizetype index = 0; index < panel.accountRows().size(); ++index) {
        const auto &row = panel.accountRows()[index];
        const auto &item = cases[index];
        SCOPED_TRACE(item.name);
        EXPECT_EQ(qobject_cast<CalendarElidedLabel *>(row.name)->wholeText(), QString::fromUtf8(item.name));
        EXPECT_EQ(row.menuButton->accessibleName(), QStringLiteral("Manage ") + QString::fromUtf8(item.name));
        EXPECT_EQ(row.health->text(), item.healthy ? QStringLiteral("Connected") : QStringLiteral("Needs reconnection"));
        EXPECT_EQ(row.reconnect != nullptr, !item.healthy);
        // A separator follows every row, the last one included.
        EXPECT_TRUE(shown(row.separator, &panel));
        if (row.reconnect)
            row.reconnect->click();
        row.disconnect->trigger();
        ASSERT_EQ(disconnects.size(), index + 1);
        EXPECT_EQ(disconnects.last().first().value<CalendarAccount>().id, item.account.id);
    }
    EXPECT_EQ(connects.size(), 3);
}

TEST_F(CalendarConnectionPanelTest, TheAlertsWarningShowsOnlyWithRemindersOnAndNoService)
{
    const struct {
        bool reminders;
        bool alertsDisabled;
        bool warning;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    CalendarConnectionPanel panel(true);
    for (const auto &item : cases) {
        CalendarConnectionPanelState state;
        state.connection = connectionsOf({});
        state.remindersEnabled = item.reminders;
        state.notificationAlertsDisabled = item.alertsDisabled;
        panel.setState(state);
        EXPECT_EQ(shown(panel.alertsWarning(), &panel), item.warning) << item.reminders << item.alertsDisabled;
    }
}

TEST_F(CalendarConnectionPanelTest, UnchangedAccountsKeepTheirRows)
{
    CalendarConnectionPanel panel(false);
    CalendarConnectionPanelState state;
    state.connection = connectionsOf({account(1, QStringLiteral("a@example.invalid"), std::nullopt)});
    panel.setState(state);
    QWidget *row = panel.accountRows().first().row;
    state.isBusy = true;
    panel.setState(state);
    EXPECT_EQ(panel.accountRows().first().row, row);
    state.connection->accounts.first().tokenHealth = QStringLiteral("revoked");
    panel.setState(state);
    EXPECT_NE(panel.accountRows().first().row, row);
}

class CalendarAlertsCheckTest : public CalendarConnectionFixture {};

TEST_F(CalendarAlertsCheckTest, AlertsAreOffWithoutANotificationServiceAndCheckedAgainOnActivation)
{
    auto view = loadedView(true);
    EXPECT_TRUE(view->notificationAlertsDisabled());
    EXPECT_TRUE(view->panel()->alertsWarning()->isVisibleTo(view.get())) << "the demo's reminders are on";

    TestNotificationServer notifications(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("calendar-alerts-notifications")));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return !view->notificationAlertsDisabled(); }));
    EXPECT_FALSE(view->panel()->alertsWarning()->isVisibleTo(view.get()));
}

} // namespace
} // namespace quendel::test
