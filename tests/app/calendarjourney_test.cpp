// Linking a recording to a calendar meeting through the whole application against the demo
// stand-in, on the test sound server and a notification service of the test's own: the HUD's
// meeting row and its menu, the meeting picker, the end-of-meeting reminder's answers, and the
// meeting's keys in the upload. Under a real X server, in light and dark.

#include "appjourney.h"
#include "calendar/calendarcaptureaccessory.h"
#include "calendar/calendarmeetingpicker.h"
#include "calendar/capture/calendarcapturestate.h"
#include "recording/audiofixtures.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/hudactionbutton.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "recording/recordingdestination.h"
#include "screenshotfolder.h"
#include "standin/democalendar.h"
#include "testnotificationserver.h"
#include "ui/design/theme.h"
#include "window/recordtoolbarbutton.h"

#include <QDBusConnection>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

using State = RecordingHUDState;

QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

/// `window` with `popup` drawn over it where it shows, kept as `name`-`scheme`.png.
void saveWindow(QWidget *window, QWidget *popup, const QString &name, ColorScheme scheme)
{
    processEventsFor(300ms);
    QImage image = window->grab().toImage();
    if (popup && popup->isVisible()) {
        QPainter painter(&image);
        painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    const QString path = screenshotFolder() + QStringLiteral("/%1-%2.png").arg(name, schemeName(scheme));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

class CalendarJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(waitUntil([] { return monitorDeliversPromptly("speakers.monitor"); }, 20s));
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        // The demo meeting happening now ends a few seconds into the test, so its reminder comes.
        calendar = std::make_shared<standin::DemoCalendar>([] { return QDateTime::currentDateTimeUtc(); }, 8s);
        standin::installCalendarRoutes(server, calendar, [this](standin::StandinServer::Handler handler) {
            return standin::requireSignIn(server.oauth(), std::move(handler));
        });
        notifications = std::make_unique<TestNotificationServer>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("calendar-journey-notifications")));
        QDir(recordingsFolderPath()).removeRecursively();
    }

    void TearDown() override
    {
        if (app) {
            if (model().hudState() != State::Idle && !model().isBusy())
                await(model().cancel());
            app.reset();
        }
        notifications.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("calendar-journey-notifications"));
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        processEventsFor(50ms);
        QDir(recordingsFolderPath()).removeRecursively();
    }

    RecordingViewModel &model() { return app->recordingModel(); }
    RecordingHUDView *hud() const { return app->recordingHUD().view(); }
    CalendarCaptureAccessory &accessory() const { return hud()->calendarAccessory(); }

    void startAndRecord()
    {
        app = std::make_unique<QuendelApp>();
        app->showMainWindow();
        ASSERT_TRUE(signIn(*app, browser));
        RecordToolbarButton *button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (button = app->mainWindow()->findChild<RecordToolbarButton *>()) && button->isEnabled();
        }));
        clickInWindow(button);
        ASSERT_TRUE(waitUntil([&] { return model().isRecording() && !model().isBusy(); }, 30s))
            << model().errorMessage().toStdString();
        ASSERT_TRUE(hud());
        hud()->expand();
    }

    /// Opens the HUD's meeting menu with a click on the meeting line and hands it to `inside`, in
    /// the menu's own loop; the menu is closed with Escape unless `inside` chose an item.
    void withMeetingMenu(const std::function<void(QMenu *)> &inside) const
    {
        EXPECT_TRUE(clickOpeningMenu(&accessory(), [&](QMenu *menu) {
            inside(menu);
            if (menu->isVisible())
                QTest::keyClick(menu, Qt::Key_Escape);
        }));
        EXPECT_TRUE(waitUntil([&] { return !accessory().menu()->isVisible(); }));
    }

    /// The texts of the meeting menu's items as it opens.
    QStringList meetingMenuItems() const
    {
        QStringList texts;
        withMeetingMenu([&](QMenu *menu) {
            for (const QAction *action : menu->actions())
                texts << action->text();
        });
        return texts;
    }

    /// Opens the meeting menu and clicks its item `text`; fails the test when there is none.
    void chooseInMeetingMenu(const QString &text) const
    {
        bool found = false;
        withMeetingMenu([&](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                if (action->text() == text && action->isEnabled()) {
                    found = true;
                    clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            }
        });
        EXPECT_TRUE(found) << "no item " << text.toStdString() << " in the meeting menu";
    }

    /// Opens the picker with the meeting menu's "Choose meeting…" and waits for its meetings.
    CalendarMeetingPicker *openPicker() const
    {
        chooseInMeetingMenu(QStringLiteral("Choose meeting\u2026"));
        CalendarMeetingPicker *picker = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (picker = accessory().picker()) != nullptr; }));
        if (picker) {
            EXPECT_TRUE(waitUntil([&] { return !picker->isLoading() && !picker->events().isEmpty(); }));
        }
        return picker;
    }

    /// Chooses `title` in the picker the HUD's "Choose meeting…" opens.
    void chooseInPicker(const QString &title)
    {
        CalendarMeetingPicker *picker = openPicker();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        QListView *list = picker->listView();
        for (int row = 0; row < picker->events().size(); ++row) {
            if (picker->events().at(row).title == title) {
                list->scrollTo(list->model()->index(row, 0));
                clickInWindow(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
                ASSERT_TRUE(waitUntil([&] { return !accessory().picker(); }));
                return;
            }
        }
        FAIL() << "no row " << title.toStdString();
    }

    /// The reminder shown for `title` on the test's notification service.
    std::optional<TestNotificationServer::Notification> reminderShown(qsizetype after) const
    {
        const auto shown = notifications->notifications();
        for (qsizetype index = after; index < shown.size(); ++index)
            if (shown[index].summary == QStringLiteral("Your meeting has ended"))
                return shown[index];
        return std::nullopt;
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::shared_ptr<standin::DemoCalendar> calendar;
    std::unique_ptr<TestNotificationServer> notifications;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(CalendarJourneyTest, ARecordingLinkedToTheMeetingNowIsRemindedAtItsEndAndSendsTheMeetingKeys)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    startAndRecord();
    ASSERT_TRUE(waitUntil([&] { return accessory().text() == QStringLiteral("Meeting nearby \u00b7 Link recording"); }));
    EXPECT_TRUE(accessory().isVisible());
    EXPECT_EQ(server.requests("GET", "/v1/calendar/events").first().queryValue(QStringLiteral("period")),
              QStringLiteral("upcoming"));

    // The HUD with its meeting menu open, in light and dark.
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        withMeetingMenu([&](QMenu *menu) {
            saveWindow(hud()->window(), menu, QStringLiteral("calendar-hud-meeting-menu"), scheme);
        });
    }
    EXPECT_TRUE(meetingMenuItems().contains(QStringLiteral("Product sync"))) << "the meeting happening now is suggested";

    // The picker, then the choice of the meeting happening now.
    CalendarMeetingPicker *picker = openPicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->periodButton(CalendarMeetingPicker::suggestedPeriod)->isChecked());
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        saveWindow(picker, nullptr, QStringLiteral("calendar-meeting-picker"), scheme);
    }
    Theme::shared().appearance().setColorScheme(ColorScheme::Light);
    clickInWindow(picker->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return !accessory().picker(); }));
    EXPECT_FALSE(model().calendar().event()) << "Cancel links nothing";
    chooseInPicker(QStringLiteral("Product sync"));
    EXPECT_EQ(accessory().text(), QStringLiteral("Product sync"));
    saveWindow(hud()->window(), nullptr, QStringLiteral("calendar-hud-linked"), ColorScheme::Light);

    // The meeting ends: the reminder shows; "Keep recording" cancels it and the recording goes on.
    std::optional<TestNotificationServer::Notification> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = reminderShown(0)).has_value(); }, 30s));
    EXPECT_EQ(shown->body, QStringLiteral("\u201cProduct sync\u201d has ended. Stop recording?"));
    EXPECT_TRUE(model().calendar().endReminder().requestIdentifier());
    notifications->invokeAction(shown->id, QStringLiteral("KEEP_CALENDAR_RECORDING"));
    ASSERT_TRUE(waitUntil([&] { return !model().calendar().endReminder().requestIdentifier(); }));
    EXPECT_TRUE(model().isRecording());

    // The meeting runs over and is moved; chosen again, its new end reminds, and "Stop recording" pauses.
    calendar->moveCurrentMeetingEnd(QDateTime::currentDateTimeUtc().addSecs(4));
    const qsizetype before = notifications->notifications().size();
    chooseInPicker(QStringLiteral("Product sync"));
    ASSERT_TRUE(waitUntil([&] { return (shown = reminderShown(before)).has_value(); }, 30s));
    notifications->invokeAction(shown->id, QStringLiteral("STOP_CALENDAR_RECORDING"));
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));

    // Sent: the upload carries the meeting and the recording's times.
    const QList<HUDActionButton *> buttons = hud()->actionButtons();
    ASSERT_EQ(buttons.size(), 1);
    // Send takes no press in its first moments (one meant for Stop never sends): a user reads it first.
    processEventsFor(1500ms);
    clickInWindow(buttons.first());
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Done || model().hudState() == State::Failed; }, 120s));
    ASSERT_EQ(model().hudState(), State::Done) << model().errorMessage().toStdString();
    const QList<standin::RecordedRequest> inits = server.requests("POST", "/v1/uploads/init");
    ASSERT_EQ(inits.size(), 1);
    const nlohmann::json body = inits.first().jsonBody();
    EXPECT_EQ(body.value("calendar_event_id", std::string()), "demo-event-now");
    ASSERT_TRUE(body.contains("recorded_start_at") && body.contains("recorded_end_at")) << body.dump();
    EXPECT_LT(body["recorded_start_at"].get<qint64>(), body["recorded_end_at"].get<qint64>());
}

TEST_F(CalendarJourneyTest, UnlinkingBringsBackTheInvitationAndTheMenuIsOffWhileBusy)
{
    startAndRecord();
    ASSERT_TRUE(waitUntil([&] { return !model().calendar().suggestions().isEmpty(); }));
    chooseInMeetingMenu(QStringLiteral("Product sync"));
    ASSERT_TRUE(waitUntil([&] { return accessory().text() == QStringLiteral("Product sync"); }));
    EXPECT_TRUE(meetingMenuItems().contains(QStringLiteral("Unlink meeting")));
    chooseInMeetingMenu(QStringLiteral("Unlink meeting"));
    ASSERT_TRUE(waitUntil([&] { return !model().calendar().event(); }));
    EXPECT_EQ(accessory().text(), QStringLiteral("Meeting nearby \u00b7 Link recording"));
    EXPECT_FALSE(model().calendar().event());

    auto pausing = model().pause();
    EXPECT_FALSE(accessory().isEnabled()) << "off while the recording is busy";
    await(std::move(pausing));
    EXPECT_TRUE(accessory().isEnabled());
}

} // namespace
