// Timed notifications on a notification service of the test's own: shown when their time comes on
// the driven clock, taken back pending or shown, escaped for servers that read markup, and sent at
// once after a wake when their time passed during the sleep.

#include "calendar/capture/calendarrecordingendreminder.h"
#include "calendar/capture/timednotificationcenter.h"
#include "platform/notifications/desktopnotificationcenter.h"
#include "platform/notifications/sleepwatcher.h"
#include "privatesessionbus.h"
#include "testnotificationserver.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace quendel {
namespace {

using namespace std::chrono_literals;

/// A clock whose waits run on their own time, like a timer that stops while the computer sleeps:
/// `sleepFor` moves the wall clock alone, `advance` both.
class SuspendableClock : public Clock {
public:
    // Wall time is the timers' time plus the time slept. After `sleepFor(10min)` it reads ten
    // minutes later although no wait has moved on.
    QDateTime now() const override { return m_timers.now().addMSecs(m_slept.count()); }
    // Waits run on the manual clock alone, so `advance` completes them and `sleepFor` leaves them
    // as far from their end as before.
    QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token = {}) override
    {
        return m_timers.sleep(duration, std::move(token));
    }
    void advance(std::chrono::milliseconds duration) { m_timers.advance(duration); }
    void sleepFor(std::chrono::milliseconds duration) { m_slept += duration; }

private:
    ManualClock m_timers;
    std::chrono::milliseconds m_slept{0};
};

// The interval is in seconds, while the tests drive the clock in milliseconds: 2.0 here falls due
// after 2000 ms.
CalendarNotificationRequest reminderRequest(const QString &identifier, double interval, const QString &body)
{
    CalendarNotificationRequest request;
    request.identifier = identifier;
    request.interval = interval;
    // The content names the category that `start` registers with the desktop center; the Stop and
    // Keep buttons come from that category, not from the request.
    request.content = NotificationContent{CalendarRecordingEndReminder::categoryIdentifier,
                                          QStringLiteral("Your meeting has ended"), body,
                                          {{QStringLiteral("type"), QStringLiteral("calendar_recording_ended")}}, true};
    return request;
}

class TimedNotificationCenterTest : public ::testing::Test {
protected:
    // Called by each test instead of a `SetUp`, so that a test can choose what the server says it
    // can do. The timed center works through `*desktop`, so the desktop center has to be built
    // first and outlive it.
    void start(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")})
    {
        server = std::make_unique<test::TestNotificationServer>(bus.connect(QStringLiteral("notification-server")),
                                                                std::move(capabilities));
        desktop = std::make_unique<DesktopNotificationCenter>(bus.connect(QStringLiteral("application")));
        desktop->setNotificationCategories({CalendarRecordingEndReminder::category()});
        // A fixed answer keeps the result from depending on which window has the focus where the
        // tests run.
        desktop->setFrontmostCheck([] { return false; });
        center = std::make_unique<TimedNotificationCenter>(*desktop, clock, &sleepWatcher);
    }
    // Returns once the request is registered, not once it is shown: the clock stands still
    // meanwhile, so a test can move it right afterwards.
    void add(const QString &identifier, double interval, const QString &body = QStringLiteral("\u201cStandup\u201d has ended."))
    {
        test::await(center->add(reminderRequest(identifier, interval, body)));
    }
    /// Lets D-Bus calls under way arrive.
    void settle() { test::processEventsFor(100ms); }

    // Members go in reverse order, so the timed center is destroyed before the desktop center, and
    // both before the sleep watcher, the clock and the bus they were built on.
    test::PrivateSessionBus bus;
    SuspendableClock clock;
    SleepWatcher sleepWatcher;
    std::unique_ptr<test::TestNotificationServer> server;
    std::unique_ptr<DesktopNotificationCenter> desktop;
    std::unique_ptr<TimedNotificationCenter> center;
};

TEST_F(TimedNotificationCenterTest, AReminderIsShownWithItsButtonsWhenItsTimeComesAndNotBefore)
{
    start();
    add(QStringLiteral("r-1"), 2.0);
    clock.advance(1900ms);
    // An empty list proves something only after a notification sent too early has had time to
    // cross the bus.
    settle();
    EXPECT_TRUE(server->notifications().isEmpty());
    // 1900 + 100 ms is exactly the 2.0 s interval, so the reminder is due at its time and needs no
    // further tick.
    clock.advance(100ms);
    ASSERT_TRUE(test::waitUntil([&] { return server->notifications().size() == 1; }));
    const test::TestNotificationServer::Notification shown = server->notifications().first();
    EXPECT_EQ(shown.summary, QStringLiteral("Your meeting has ended"));
    EXPECT_EQ(shown.body, QStringLiteral("\u201cStandup\u201d has ended."));
    // `default` is the action key that desktop notifications use for a click on the notification
    // itself.
    for (const char *key : {"default", "STOP_CALENDAR_RECORDING", "KEEP_CALENDAR_RECORDING"})
        EXPECT_TRUE(shown.actions.contains(QString::fromLatin1(key))) << key;
    // The action list is flat and alternates key and label, so a button's label sits one place
    // after its key.
    EXPECT_EQ(shown.actions.at(shown.actions.indexOf(QStringLiteral("STOP_CALENDAR_RECORDING")) + 1),
              QStringLiteral("Stop recording"));
    EXPECT_EQ(shown.actions.at(shown.actions.indexOf(QStringLiteral("KEEP_CALENDAR_RECORDING")) + 1),
              QStringLiteral("Keep recording"));

    // Shown: taking it back closes it by the server's id.
    center->removePendingRequests({QStringLiteral("r-1")});
    // The whole list of close calls is compared, so taking back the pending request as well must
    // not add a second one.
    center->removeDeliveredNotifications({QStringLiteral("r-1")});
    ASSERT_TRUE(test::waitUntil([&] { return server->closeCalls() == QList<uint>{shown.id}; }));
}

TEST_F(TimedNotificationCenterTest, ARequestTakenBackWhilePendingIsNeverShown)
{
    start();
    add(QStringLiteral("r-1"), 2.0);
    center->removePendingRequests({QStringLiteral("r-1")});
    center->removeDeliveredNotifications({QStringLiteral("r-1")});
    // Five seconds run well past the 2.0 s interval, so a wait left behind by the removal would
    // show itself here.
    clock.advance(5s);
    settle();
    EXPECT_TRUE(server->notifications().isEmpty());
    EXPECT_TRUE(server->closeCalls().isEmpty());
}

TEST_F(TimedNotificationCenterTest, AMarkupReadingServerGetsTheTitleEscaped)
{
    const QString body = QStringLiteral("\u201c<b>A & B</b>\u201d has ended.");
    for (const bool markup : {true, false}) {
        QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
        if (markup)
            capabilities << QStringLiteral("body-markup");
        start(capabilities);
        add(QStringLiteral("r-markup"), 1.0, body);
        clock.advance(1s);
        ASSERT_TRUE(test::waitUntil([&] { return server->notifications().size() == 1; }));
        // With `body-markup` the angle brackets and the ampersand become entities while the curly
        // quotes stay. Without it the text must go out untouched, or the user would read `&lt;` on
        // screen.
        EXPECT_EQ(server->notifications().first().body,
                  markup ? QStringLiteral("\u201c&lt;b&gt;A &amp; B&lt;/b&gt;\u201d has ended.") : body);
        // `start` replaces the server first and the timed center last. Taking the old set down
        // from the user to the used keeps the old center from outliving the desktop center it
        // refers to.
        center.reset();
        desktop.reset();
        server.reset();
    }
}

TEST_F(TimedNotificationCenterTest, AfterAWakeAnOverdueReminderIsSentAtOnce)
{
    start();
    // The two intervals lie on either side of the 600 s sleep: 60 s is overdue at the wake, 3600 s
    // is not.
    add(QStringLiteral("r-due"), 60.0);
    add(QStringLiteral("r-later"), 3600.0);
    // The timers stood still during a 10-minute sleep.
    clock.sleepFor(10min);
    // Moving the wall clock sends nothing by itself; the check for overdue requests waits for
    // `resumed`.
    settle();
    EXPECT_TRUE(server->notifications().isEmpty());
    Q_EMIT sleepWatcher.resumed();
    ASSERT_TRUE(test::waitUntil([&] { return server->notifications().size() == 1; }));
    EXPECT_EQ(center->pendingIdentifiers(), QStringList{QStringLiteral("r-later")});
    // The first reminder's wait still had its full 60 s to run at the wake, so this would fire it
    // if sending had not ended it. The other is at 660 of 3600 s and stays out of the count.
    clock.advance(60s);
    settle();
    EXPECT_EQ(server->notifications().size(), 1) << "the overdue reminder is not shown twice";
}

} // namespace
} // namespace quendel
