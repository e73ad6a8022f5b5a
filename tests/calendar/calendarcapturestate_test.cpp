// The capture state of a recording against the stand-in's demo calendar: its times across pause
// and resume, when it schedules and cancels the end-of-meeting reminder, which suggestions it asks
// for and keeps, and the calendar part of the upload.

#include "api/apiclient.h"
#include "api/endpoints/calendarendpoints.h"
#include "api/faketokenprovider.h"
#include "calendar/capture/calendarcapturestate.h"
#include "core/notificationhub.h"
#include "fakereminder.h"
#include "standin/democalendar.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using standin::Reply;

class CalendarCaptureStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        calendar = std::make_shared<standin::DemoCalendar>([this] { return clock.now(); });
        standin::installCalendarRoutes(server, calendar);
        auto reminder = std::make_unique<CalendarRecordingEndReminder>(center, clock);
        state = std::make_unique<CalendarCaptureState>(std::move(reminder), clock, &hub);
    }

    /// A timed meeting ending `minutes` from now.
    CalendarEvent meeting(const QString &title = QStringLiteral("Product sync"), double minutes = 30)
    {
        CalendarEvent event;
        event.id = QStringLiteral("demo-event-now");
        event.title = title;
        event.startAt = clock.nowSeconds() - 600;
        event.endAt = clock.nowSeconds() + minutes * 60;
        return event;
    }
    QList<standin::RecordedRequest> suggestionQueries() const { return server.requests("GET", "/v1/calendar/events"); }
    int adds() const { return int(center->added.size()); }
    /// Waits until the gates and adds under way have completed.
    void settle() { test::processEventsFor(150ms); }
    QString lastAdded() const { return center->added.isEmpty() ? QString() : center->added.last().identifier; }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'900, Qt::UTC)};
    std::shared_ptr<standin::DemoCalendar> calendar;
    std::shared_ptr<test::FakeReminderCenter> center = std::make_shared<test::FakeReminderCenter>();
    NotificationHub &hub = NotificationHub::instance();
    std::unique_ptr<CalendarCaptureState> state;
};

TEST_F(CalendarCaptureStateTest, TimesAndSuggestionQueriesFollowStartPauseResumeAndStop)
{
    const QDateTime started = clock.now();
    state->recordingStarted(client.get());
    ASSERT_TRUE(test::waitUntil([&] { return suggestionQueries().size() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return !state->suggestions().isEmpty(); }));
    EXPECT_EQ(state->suggestions().first().id, QStringLiteral("demo-event-now"));
    EXPECT_EQ(suggestionQueries().last().queryValue(QStringLiteral("start_at")), QStringLiteral("1700000000"));
    EXPECT_EQ(suggestionQueries().last().queryValue(QStringLiteral("end_at")), QStringLiteral("1700000000"))
        << "while recording the window ends at the start";

    clock.advance(90s);
    const QDateTime paused = clock.now();
    state->recordingStopped(client.get());
    ASSERT_TRUE(test::waitUntil([&] { return suggestionQueries().size() == 2; }));
    EXPECT_EQ(suggestionQueries().last().queryValue(QStringLiteral("end_at")), QStringLiteral("1700000090"));
    EXPECT_EQ(state->start(), started);
    EXPECT_EQ(state->end(), paused);

    clock.advance(30s);
    state->recordingStarted(client.get());
    EXPECT_EQ(state->start(), started) << "a resume keeps the start";
    EXPECT_FALSE(state->end());
    ASSERT_TRUE(test::waitUntil([&] { return suggestionQueries().size() == 3; }));
    EXPECT_EQ(suggestionQueries().last().queryValue(QStringLiteral("end_at")), QStringLiteral("1700000000"));

    clock.advance(30s);
    state->recordingStopped(client.get());
    clock.advance(10s);
    EXPECT_EQ(state->end(), started.addSecs(150));
    settle();
}

TEST_F(CalendarCaptureStateTest, ALinkedTimedMeetingIsRemindedOnlyWhileRecording)
{
    state->setEvent(meeting());
    settle();
    EXPECT_EQ(adds(), 0) << "nothing is recording yet";

    state->recordingStarted(client.get());
    settle();
    ASSERT_EQ(adds(), 1) << "schedule at the start";
    const QString first = lastAdded();
    state->recordingStopped(client.get());
    EXPECT_TRUE(center->removed().contains(first)) << "cancel at the pause";
    state->recordingStarted(client.get());
    settle();
    ASSERT_EQ(adds(), 2) << "schedule at the resume";
    state->recordingStopped(client.get());
    EXPECT_TRUE(center->removed().contains(lastAdded())) << "cancel at the stop";
    EXPECT_EQ(suggestionQueries().size(), 0) << "a linked meeting needs no suggestions";
}

TEST_F(CalendarCaptureStateTest, OnlyARealChangeOfTheMeetingReschedules)
{
    state->recordingStarted(client.get());
    state->setEvent(meeting());
    settle();
    ASSERT_EQ(adds(), 1);
    int changes = 0;
    QObject::connect(state.get(), &CalendarCaptureState::eventChanged, [&] { ++changes; });

    state->setEvent(meeting());
    settle();
    EXPECT_EQ(adds(), 1) << "an equal meeting reschedules nothing";
    EXPECT_EQ(changes, 0);

    state->setEvent(meeting(QStringLiteral("Product sync (moved)")));
    settle();
    EXPECT_EQ(adds(), 2) << "the same meeting with a new title reschedules";
    EXPECT_EQ(center->added.last().content.body, QStringLiteral("\u201cProduct sync (moved)\u201d has ended. Stop recording?"));
    state->setEvent(meeting(QStringLiteral("Product sync (moved)"), 45));
    settle();
    EXPECT_EQ(adds(), 3) << "and so does a new end";
    EXPECT_EQ(changes, 2);
}

TEST_F(CalendarCaptureStateTest, AnAllDayOrEndlessMeetingIsNeverRemindedAndCancelsThePreviousOne)
{
    state->recordingStarted(client.get());
    state->setEvent(meeting());
    settle();
    ASSERT_EQ(adds(), 1);
    const QString timed = lastAdded();

    CalendarEvent allDay = meeting(QStringLiteral("Offsite"));
    allDay.allDay = true;
    state->setEvent(allDay);
    settle();
    EXPECT_EQ(adds(), 1);
    EXPECT_TRUE(center->removed().contains(timed));

    CalendarEvent endless = meeting(QStringLiteral("Open house"));
    endless.endAt.reset();
    state->setEvent(endless);
    settle();
    EXPECT_EQ(adds(), 1);
}

TEST_F(CalendarCaptureStateTest, AnAnswerForAnEarlierRecordingIsDroppedAndAFailedLookupEmptiesTheList)
{
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/calendar/events", [gate, this](const standin::RecordedRequest &request) {
        return calendar->eventsReply(request).heldBy(gate);
    });
    state->recordingStarted(client.get());
    ASSERT_TRUE(gate->waitUntilHeld(1));
    state->reset();
    gate->release();
    settle();
    EXPECT_TRUE(state->suggestions().isEmpty()) << "the held answer belongs to a recording that is gone";

    state->recordingStarted(client.get());
    ASSERT_TRUE(test::waitUntil([&] { return !state->suggestions().isEmpty(); }));
    server.once("GET", "/v1/calendar/events", Reply::json(500, {{"message", "down"}}));
    state->recordingStopped(client.get());
    ASSERT_TRUE(test::waitUntil([&] { return state->suggestions().isEmpty(); }))
        << "a failed lookup for the same start empties the list";
}

TEST_F(CalendarCaptureStateTest, ThePayloadCarriesWholeSecondsAndNothingBeforeARecording)
{
    CalendarCapturePayload before = state->payload();
    EXPECT_FALSE(before.calendarEventId);
    EXPECT_FALSE(before.recordedStartAt);
    EXPECT_FALSE(before.recordedEndAt);

    state->recordingStarted(client.get()); // at 1700000000.9
    state->setEvent(meeting());
    clock.advance(61s);
    state->recordingStopped(client.get());
    const CalendarCapturePayload payload = state->payload();
    EXPECT_EQ(payload.calendarEventId, QStringLiteral("demo-event-now"));
    EXPECT_EQ(payload.recordedStartAt, 1'700'000'000);
    EXPECT_EQ(payload.recordedEndAt, 1'700'000'061);
    settle();
}

TEST_F(CalendarCaptureStateTest, RemindersSwitchedOffOnTheServiceTakeThePendingReminderAway)
{
    state->recordingStarted(client.get());
    state->setEvent(meeting());
    settle();
    ASSERT_EQ(adds(), 1);
    const QString pending = lastAdded();

    test::await(updateCalendarPreferences(*client, CalendarPreferences{false, true, std::nullopt}));
    hub.post(Notifications::calendarConnectionChanged);
    EXPECT_FALSE(center->removed().contains(pending)) << "the reaction is queued, never inside the post";
    ASSERT_TRUE(test::waitUntil([&] { return center->removed().contains(pending); }));
    settle();
    EXPECT_EQ(adds(), 1) << "the gate reads the new preferences and allows none";
}

} // namespace
} // namespace quendel
