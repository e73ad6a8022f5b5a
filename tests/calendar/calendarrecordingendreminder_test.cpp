// The end-of-meeting reminder: when it adds its notification, what the notification says and
// carries, and how a cancel or a newer schedule wins over a gate or an add still under way.

#include "calendar/capture/calendarrecordingendreminder.h"
#include "fakereminder.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace quendel {
namespace {

using namespace std::chrono_literals;

// A gate is asked before the notification is added. This one agrees without suspending.
QCoro::Task<bool> allow()
{
    co_return true;
}

// The add must not happen after this answer.
QCoro::Task<bool> refuse()
{
    co_return false;
}

// Schedules reminders against a fake notification center and a clock moved by hand, then reads
// what the center recorded. A schedule asks its gate, adds its request and drops the reminder
// before it; the gate and the add may both suspend, so tests run the event loop through settle
// before they look. The due time is checked as the interval in the request, so no test waits for a
// notification to fire.
class CalendarRecordingEndReminderTest : public ::testing::Test {
protected:
    // Ends are absolute seconds on the same clock the reminder reads, so now() + 300 is 300
    // seconds ahead however long the test itself takes.
    double now() const { return clock.nowSeconds(); }
    /// Lets pending adds and gates complete.
    void settle() { test::processEventsFor(20ms); }

    // The reminder is built from the clock and the center, so both have to be declared before it.
    ManualClock clock;
    std::shared_ptr<test::FakeReminderCenter> center = std::make_shared<test::FakeReminderCenter>();
    CalendarRecordingEndReminder reminder{center, clock};
};

TEST_F(CalendarRecordingEndReminderTest, AnEndHalfASecondAheadAddsOneRequestDueASecondLater)
{
    reminder.schedule(QStringLiteral("event-1"), QStringLiteral("Standup"), allow, now() + 0.5);
    settle();
    ASSERT_EQ(center->added.size(), 1);
    const CalendarNotificationRequest &request = center->added.first();
    // Half a second is raised to 1.0, while the 600 seconds further down pass unchanged.
    EXPECT_DOUBLE_EQ(request.interval, 1.0);
    // The anchors require the whole identifier to be the prefix plus an uppercase UUID, with
    // nothing before or after.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^calendar-recording-end-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(request.identifier)
                    .hasMatch())
        << request.identifier.toStdString();
    // Compares the whole map, so an extra key would fail as well. The request's own identifier
    // travels in it, which is what lets isCurrentReminder match a notification later.
    EXPECT_EQ(request.content.userInfo,
              (QVariantMap{{QStringLiteral("type"), QStringLiteral("calendar_recording_ended")},
                           {QStringLiteral("recording_reminder_id"), request.identifier},
                           {QStringLiteral("calendar_event_key"), QStringLiteral("event-1")}}));
    EXPECT_EQ(request.content.title, QStringLiteral("Your meeting has ended"));
    EXPECT_EQ(request.content.body, QStringLiteral("\u201cStandup\u201d has ended. Stop recording?"));
    EXPECT_EQ(request.content.categoryIdentifier, QStringLiteral("CALENDAR_RECORDING_END"));
    EXPECT_TRUE(request.content.playsSound);

    reminder.schedule(QStringLiteral("event-1"), QStringLiteral("Standup"), allow, now() + 600);
    settle();
    // The center's list is a record of adds: a removed request stays in it, and removals are read
    // separately.
    ASSERT_EQ(center->added.size(), 2);
    EXPECT_DOUBLE_EQ(center->added[1].interval, 600.0);
    EXPECT_NE(center->added[1].identifier, request.identifier) << "a second schedule makes a new identifier";
    EXPECT_EQ(center->removed(), QStringList{request.identifier}) << "and removes the first";
}

TEST_F(CalendarRecordingEndReminderTest, AnEndThatIsNotAheadAddsNothingAndRemovesTheEarlierReminder)
{
    // Offsets from now: exactly now and a minute ago, then two values that are not finite.
    // Infinity is greater than now, so a bare comparison would let it through.
    for (const double end : {0.0, -60.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        // Each round first sets a valid reminder, so that there is something to remove.
        reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, now() + 300);
        settle();
        const QString earlier = center->added.last().identifier;
        const qsizetype adds = center->added.size();
        // NaN and infinity are handed over as they are; the other values become times on the
        // clock.
        reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, std::isfinite(end) ? now() + end : end);
        settle();
        EXPECT_EQ(center->added.size(), adds) << end;
        // Removals pile up over the rounds, hence contains and not equality.
        EXPECT_TRUE(center->removed().contains(earlier)) << end;
        EXPECT_FALSE(reminder.requestIdentifier()) << end;
    }
}

TEST_F(CalendarRecordingEndReminderTest, ARefusingGateOrACancelDuringTheGateAddsNothing)
{
    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), refuse, now() + 300);
    settle();
    EXPECT_TRUE(center->added.isEmpty());

    // A gate that answers later; the cancel comes first.
    QTimer later;
    // This lambda is no coroutine itself: it starts the timer and returns the task of the inner
    // one. The timer goes in as a parameter because parameters are copied into the coroutine's
    // frame, while captures would stay in the temporary lambda object.
    auto slowGate = [&later]() -> QCoro::Task<bool> {
        later.setSingleShot(true);
        later.start(10);
        return [](QTimer *timer) -> QCoro::Task<bool> {
            co_await qCoro(timer, &QTimer::timeout);
            // The late answer is yes, so the cancel alone can keep the request from being added.
            co_return true;
        }(&later);
    };
    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), slowGate, now() + 300);
    // No event loop has run since the schedule, so the 10 ms timer cannot have fired yet.
    reminder.cancel();
    test::processEventsFor(60ms);
    EXPECT_TRUE(center->added.isEmpty());
}

TEST_F(CalendarRecordingEndReminderTest, ACancelOrANewScheduleDuringTheAddRemovesThatRequestOnceAdded)
{
    // While held, an add is already recorded but does not complete until releaseAdds.
    center->holdAdds = true;
    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, now() + 300);
    settle();
    ASSERT_EQ(center->added.size(), 1);
    const QString first = center->added.first().identifier;
    reminder.cancel();
    // Emptied so that the removal checked below must have come after this point.
    center->calls.clear();
    center->releaseAdds();
    settle();
    EXPECT_EQ(center->removed(), QStringList{first}) << "removed when its add completed";

    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, now() + 300);
    settle();
    const QString second = center->added.last().identifier;
    // The second add is still held when the third reminder replaces it.
    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, now() + 400);
    settle();
    const QString third = center->added.last().identifier;
    center->calls.clear();
    center->releaseAdds();
    settle();
    EXPECT_EQ(center->removed(), QStringList{second});
    EXPECT_EQ(reminder.requestIdentifier(), third) << "only the newest reminder remains";
}

TEST_F(CalendarRecordingEndReminderTest, OnlyTheCurrentReminderIsRecognised)
{
    // Leaves out the event key, so type and identifier alone decide. The QVariant parameter allows
    // an identifier that is not a string.
    const auto userInfo = [](const QVariant &identifier) {
        return QVariantMap{{QStringLiteral("type"), QStringLiteral("calendar_recording_ended")},
                           {QStringLiteral("recording_reminder_id"), identifier}};
    };
    // With nothing scheduled, a null identifier must not pass as equal to the missing current one.
    EXPECT_FALSE(reminder.isCurrentReminder(userInfo(QString()))) << "before any schedule";

    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, now() + 300);
    settle();
    const QString older = center->added.last().identifier;
    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, now() + 300);
    settle();
    const QString current = center->added.last().identifier;
    // The reminder was due after 300 seconds, so at 400 its time is past.
    clock.advance(400s); // delivered: still the current reminder
    EXPECT_TRUE(reminder.isCurrentReminder(userInfo(current)));
    EXPECT_FALSE(reminder.isCurrentReminder(userInfo(older)));
    EXPECT_FALSE(reminder.isCurrentReminder(userInfo(42))) << "a numeric identifier";
    QVariantMap otherType = userInfo(current);
    // Replaces the type and keeps the current identifier, so a match on the identifier alone would
    // be caught.
    otherType.insert(QStringLiteral("type"), QStringLiteral("calendar_recording_prompt"));
    EXPECT_FALSE(reminder.isCurrentReminder(otherType));
    reminder.cancel();
    EXPECT_FALSE(reminder.isCurrentReminder(userInfo(current))) << "after a cancel";

    // The center still records a request whose add fails, which is how its identifier can be read
    // below. The reminder must forget it and ask for its removal.
    center->failAdds = true;
    reminder.schedule(QStringLiteral("e"), QStringLiteral("Standup"), allow, now() + 300);
    settle();
    const QString failed = center->added.last().identifier;
    EXPECT_FALSE(reminder.isCurrentReminder(userInfo(failed))) << "after a failed add";
    EXPECT_FALSE(reminder.requestIdentifier());
    EXPECT_TRUE(center->removed().contains(failed));
}

} // namespace
} // namespace quendel
