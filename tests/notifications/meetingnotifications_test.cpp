#include "notificationtest.h"

#include "notifications/meetingnotifications.h"
#include "standin/gate.h"

#include <QSignalSpy>

namespace quendel {
namespace {

using namespace MeetingNotifications;
using standin::Reply;

const QString startRecording = startRecordingAction;
const QString clickOnIt = NotificationResponse::defaultActionIdentifier;

// No key and an empty key give different maps: std::nullopt leaves the entry out, while QString()
// inserts an empty value. The prompt cases use both.
QVariantMap promptInfo(const std::optional<QString> &eventKey)
{
    QVariantMap info{{typeKey, promptType}};
    if (eventKey)
        info.insert(eventKeyKey, *eventKey);
    return info;
}

// The default equals the initial currentReminder of FakeRecordingEntry, so the two must change
// together; any other identifier makes an older reminder.
QVariantMap reminderInfo(const QString &reminderID = QStringLiteral("reminder-1"))
{
    return {{typeKey, recordingEndedType}, {reminderIdKey, reminderID}};
}

/// An event of the stand-in's calendar; times in seconds since 1970.
nlohmann::json eventJson(const std::optional<std::string> &meetingUrl, std::optional<double> endAt, bool allDay = false,
                         const std::optional<std::string> &calendarUrl = std::nullopt)
{
    // The identifier stays "evt-1" whichever event is asked for; tests tell events apart by their
    // addresses.
    nlohmann::json event{{"id", "evt-1"},    {"title", "Standup"},
                         {"all_day", allDay}, {"eligible_for_reminder", true},
                         {"participants", nlohmann::json::array()}};
    // Absent values are left out of the object, not sent as null, so the cases cover missing
    // fields.
    if (meetingUrl)
        event["meeting_url"] = *meetingUrl;
    if (calendarUrl)
        event["calendar_url"] = *calendarUrl;
    if (endAt)
        event["end_at"] = *endAt;
    return {{"event", event}};
}

// This is the whole entry FakeRecordingEntry notes, method name included. Every failed join is
// expected to give this same text, whether the address, the time, the lookup or the desktop was at
// fault.
const QString joinFailure = QStringLiteral(
    "showJoinFailure This meeting link is unavailable. Open Calendar to check the meeting details.");

class MeetingNotificationsTest : public test::NotificationTest {
protected:
    // Presents a notification that must be shown and returns its id. A refusal fails the test and
    // yields 0, so tests that expect a refusal call the manager directly. EXPECT is used because
    // ASSERT cannot return from a function with a value.
    uint present(const QString &category, const QVariantMap &info)
    {
        const std::optional<uint> id = test::await(
            manager->present(NotificationContent{category, QStringLiteral("Standup"), QStringLiteral("Now"), info, true}));
        EXPECT_TRUE(id.has_value());
        return id.value_or(0);
    }

    /// Answers a notification of no kind of ours; once it is handled, every signal the service sent
    /// before it has been handled too.
    void settle()
    {
        // A notification of another kind is not shown while the application is in front, so settle
        // works only while frontmost is false.
        const uint sentinel = present(QString(), {{typeKey, QStringLiteral("other")}});
        notificationServer->invokeAction(sentinel, clickOnIt);
        // The sentinel leaves the delivered list once its answer is handled, which is the sign to
        // go on. A timeout here ends settle but not the calling test.
        ASSERT_TRUE(test::waitUntil([&] { return !center.deliveredNotifications().contains(sentinel); }));
    }

    /// Answers a prompt for event "evt-1" with Join and waits for the join to end.
    void join()
    {
        // The spy must exist before the answer is sent, or a join that ends early would be missed.
        QSignalSpy ended(&manager->responder(), &MeetingNotificationResponder::joinEnded);
        notificationServer->invokeAction(present(promptCategory, promptInfo(QStringLiteral("evt-1"))),
                                         joinMeetingAction, QStringLiteral("activation-join"));
        ASSERT_TRUE(test::waitUntil([&] { return ended.size() == 1; }));
    }

    double now() const { return clock.nowSeconds(); }
};

TEST_F(MeetingNotificationsTest, EachKindOffersItsButtons)
{
    present(promptCategory, promptInfo(QStringLiteral("evt-1")));
    present(recordingEndCategory, reminderInfo());

    const auto shown = notificationServer->notifications();
    ASSERT_EQ(shown.size(), 2);
    // Actions are a flat list of identifier and label in turn, so order matters. The prompt comes
    // first because it was presented first.
    EXPECT_EQ(shown[0].actions,
              (QStringList{startRecordingAction, QStringLiteral("Record"), joinMeetingAction, QStringLiteral("Join"),
                           clickOnIt, QStringLiteral("Open")}));
    EXPECT_EQ(shown[1].actions,
              (QStringList{stopRecordingAction, QStringLiteral("Stop recording"), keepRecordingAction,
                           QStringLiteral("Keep recording"), clickOnIt, QStringLiteral("Open")}));
}

TEST_F(MeetingNotificationsTest, PromptAnswersReachTheRecordingFlow)
{
    struct Case {
        QString action;
        std::optional<QString> eventKey;
        QStringList calls;
        bool toFront;
    };
    // With an event key, Record starts at once ("now") while a plain click only prepares the event
    // ("later"). Without one, Record calls startForMeeting alone and a click just presents the
    // screen. Join without a key and a dismissal do nothing.
    const Case cases[] = {
        {startRecording, QStringLiteral("evt-1"), {QStringLiteral("presentMeetingReady"), QStringLiteral("startForCalendarEvent evt-1 now")}, true},
        {clickOnIt, QStringLiteral("evt-2"), {QStringLiteral("presentMeetingReady"), QStringLiteral("startForCalendarEvent evt-2 later")}, true},
        {startRecording, std::nullopt, {QStringLiteral("startForMeeting")}, true},
        {startRecording, QString(), {QStringLiteral("startForMeeting")}, true}, // an empty key is no key
        {clickOnIt, std::nullopt, {QStringLiteral("presentMeetingReady")}, true},
        {joinMeetingAction, std::nullopt, {}, false},
        {NotificationResponse::dismissActionIdentifier, QStringLiteral("evt-1"), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.toStdString() + " " + c.eventKey.value_or(QStringLiteral("<none>")).toStdString());
        entry.calls.clear();
        broughtToFront.clear();
        notificationServer->invokeAction(present(promptCategory, promptInfo(c.eventKey)), c.action,
                                         QStringLiteral("activation-1"));
        // Needed most for the cases that expect no calls: without it an empty list could just mean
        // the answer had not arrived yet. The sentinel's own click adds nothing to either list.
        settle();
        EXPECT_EQ(entry.calls, c.calls);
        // The activation token sent with the answer must arrive unchanged, and exactly once.
        EXPECT_EQ(broughtToFront, c.toFront ? QStringList{QStringLiteral("activation-1")} : QStringList{});
    }
}

TEST_F(MeetingNotificationsTest, ReminderAnswersStopOrKeepTheCurrentRecording)
{
    // Reminder answers count only during a recording; without this every list below would stay
    // empty.
    entry.recording = true;
    struct Case {
        QString action;
        QStringList calls;
    };
    // Stop must end the recording before the screen is presented, and the list comparison checks
    // that order. An unknown action is ignored.
    const Case cases[] = {
        {stopRecordingAction, {QStringLiteral("stopFromCalendarReminder"), QStringLiteral("presentMeetingReady")}},
        {clickOnIt, {QStringLiteral("presentMeetingReady")}},
        {keepRecordingAction, {QStringLiteral("cancelEndReminder")}},
        {QStringLiteral("SOMETHING_ELSE"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        entry.calls.clear();
        notificationServer->invokeAction(present(recordingEndCategory, reminderInfo()), c.action);
        settle();
        EXPECT_EQ(entry.calls, c.calls);
    }
}

TEST_F(MeetingNotificationsTest, ClosingTheReminderIsADismissalOnlyWhenTheUserDidIt)
{
    entry.recording = true;
    // Close reason 2 is treated as the user's dismissal and cancels the reminder; 1 and 3 must
    // leave it alone. The u suffix gives all three pairs one type, which the braced list needs.
    for (const auto &[reason, calls] : {std::pair{2u, QStringList{QStringLiteral("cancelEndReminder")}},
                                        std::pair{1u, QStringList{}}, std::pair{3u, QStringList{}}}) {
        SCOPED_TRACE(reason);
        entry.calls.clear();
        notificationServer->close(present(recordingEndCategory, reminderInfo()), reason);
        settle();
        EXPECT_EQ(entry.calls, calls);
    }
}

TEST_F(MeetingNotificationsTest, AnOldReminderOrOneWithoutARecordingOrSessionIsIgnored)
{
    struct Case {
        const char *name;
        QString reminderID;
        bool recording;
        bool signedIn;
    };
    // Each case breaks one condition and keeps the other two, so a dropped check shows up by name.
    // For example, "reminder-0" differs from the current "reminder-1" while recording and session
    // are both in order.
    for (const Case &c : {Case{"older reminder", QStringLiteral("reminder-0"), true, true},
                          Case{"not recording", QStringLiteral("reminder-1"), false, true},
                          Case{"signed out", QStringLiteral("reminder-1"), true, false}}) {
        SCOPED_TRACE(c.name);
        entry.recording = c.recording;
        signedIn = c.signedIn;
        entry.calls.clear();
        // The reminder is still shown while signed out, as present requires; it is the answer that
        // has no effect.
        notificationServer->invokeAction(present(recordingEndCategory, reminderInfo(c.reminderID)), stopRecordingAction);
        settle();
        EXPECT_TRUE(entry.calls.isEmpty()) << entry.calls.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(MeetingNotificationsTest, NoMeetingPromptIsShownWhileSignedOut)
{
    signedIn = false;
    const std::optional<uint> prompt = test::await(manager->present(
        NotificationContent{promptCategory, QStringLiteral("Standup"), QString(), promptInfo(QStringLiteral("e")), true}));
    EXPECT_FALSE(prompt.has_value());
    EXPECT_TRUE(notificationServer->notifications().isEmpty());

    frontmost = true;
    // In front, a prompt is normally shown, so the missing session is what makes this false.
    EXPECT_FALSE(manager->responder().showsInForeground(promptInfo(QStringLiteral("e"))));
}

TEST_F(MeetingNotificationsTest, InFrontOnlyPromptsAndTheCurrentReminderWhileRecordingAreShown)
{
    frontmost = true;
    struct Case {
        const char *name;
        QString category;
        QVariantMap info;
        bool recording;
        bool shown;
    };
    // The type inside the info map decides, not the category: the last case has the prompt
    // category but the number 7 as its type, and is not shown.
    const Case cases[] = {
        {"prompt", promptCategory, promptInfo(QStringLiteral("e")), false, true},
        {"current reminder while recording", recordingEndCategory, reminderInfo(), true, true},
        {"current reminder, nothing recording", recordingEndCategory, reminderInfo(), false, false},
        {"older reminder", recordingEndCategory, reminderInfo(QStringLiteral("reminder-0")), true, false},
        {"other", QString(), {{typeKey, QStringLiteral("other")}}, true, false},
        {"type not text", promptCategory, {{typeKey, 7}}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        entry.recording = c.recording;
        // Notifications pile up over the cases, so the difference is checked: the first case goes
        // from 0 to 1, the third adds none.
        const qsizetype before = notificationServer->notifications().size();
        const std::optional<uint> id = test::await(
            manager->present(NotificationContent{c.category, QStringLiteral("Standup"), QString(), c.info, true}));
        EXPECT_EQ(id.has_value(), c.shown);
        EXPECT_EQ(notificationServer->notifications().size() - before, c.shown ? 1 : 0);
    }
}

TEST_F(MeetingNotificationsTest, JoinOpensOnlyAWebAddressOfAMeetingUnderWay)
{
    struct Case {
        const char *name;
        // A null value stands for an event the server does not know and is answered with 404.
        nlohmann::json event;
        std::optional<QUrl> opened;
    };
    const double later = now() + 600;
    // An address needs the scheme http or https and a host: "https:/just/a/path" has the scheme
    // but no host. The calendar address is used only if there is no meeting address, not if that
    // one is unusable. The meeting must also have an end in the future and not last all day, so an
    // end at now() - 1 fails.
    const Case cases[] = {
        {"https in capitals", eventJson("HTTPS://Meet.Example.com/abc", later), QUrl(QStringLiteral("https://meet.example.com/abc"))},
        {"http", eventJson("http://meet.example.com/abc", later), QUrl(QStringLiteral("http://meet.example.com/abc"))},
        {"calendar address without meeting address", eventJson(std::nullopt, later, false, "https://calendar.example.com/e"),
         QUrl(QStringLiteral("https://calendar.example.com/e"))},
        {"mail address", eventJson("mailto:host@example.com", later), std::nullopt},
        {"script address", eventJson("javascript:alert(1)", later), std::nullopt},
        {"file address", eventJson("file:///etc/passwd", later), std::nullopt},
        {"desktop handler", eventJson("quendel-export://complete", later), std::nullopt},
        {"https without host", eventJson("https:/just/a/path", later), std::nullopt},
        {"meeting address that is not web, calendar address that is",
         eventJson("mailto:host@example.com", later, false, "https://calendar.example.com/e"), std::nullopt},
        {"all day", eventJson("https://meet.example.com/abc", later, true), std::nullopt},
        {"ended a second ago", eventJson("https://meet.example.com/abc", now() - 1), std::nullopt},
        {"no end", eventJson("https://meet.example.com/abc", std::nullopt), std::nullopt},
        {"unknown event", nlohmann::json(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        entry.calls.clear();
        opened.clear();
        broughtToFront.clear();
        // The path must name "evt-1", the key that join puts into its prompt.
        server.on("GET", "/v1/calendar/events/evt-1",
                  c.event.is_null() ? Reply::json(404, {{"message", "no such event"}}) : Reply::json(200, c.event));
        join();
        // Exactly one of two outcomes is allowed: an address opened with no message, or a message
        // with nothing opened.
        if (c.opened) {
            EXPECT_EQ(opened, QList<QUrl>{*c.opened});
            EXPECT_TRUE(entry.calls.isEmpty());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(entry.calls, QStringList{joinFailure});
        }
        EXPECT_TRUE(broughtToFront.isEmpty()) << "the browser, not the application, comes to the front";
    }
}

TEST_F(MeetingNotificationsTest, AnAddressTheDesktopCannotOpenIsAJoinFailure)
{
    openSucceeds = false;
    server.on("GET", "/v1/calendar/events/evt-1", Reply::json(200, eventJson("https://meet.example.com/x", now() + 60)));
    join();
    // The attempt is noted although it fails, which shows that the message comes from the
    // desktop's refusal and not from a rejected address.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(entry.calls, QStringList{joinFailure});
}

TEST_F(MeetingNotificationsTest, ASecondJoinReplacesTheFirst)
{
    auto gate = std::make_shared<standin::Gate>();
    server.on("GET", "/v1/calendar/events/{id}",
              Reply::json(200, eventJson("https://second.example.com/", now() + 60)));
    // The first request gets this one-time reply, held at the gate; later ones get the lasting
    // reply above.
    server.once("GET", "/v1/calendar/events/{id}",
                Reply::json(200, eventJson("https://first.example.com/", now() + 60)).heldBy(gate));
    QSignalSpy ended(&manager->responder(), &MeetingNotificationResponder::joinEnded);

    notificationServer->invokeAction(present(promptCategory, promptInfo(QStringLiteral("evt-1"))), joinMeetingAction);
    // The first request must have arrived before the second answer is sent, or the second join
    // could take the held reply.
    ASSERT_TRUE(server.waitForRequests(1));
    notificationServer->invokeAction(present(promptCategory, promptInfo(QStringLiteral("evt-2"))), joinMeetingAction);
    ASSERT_TRUE(test::waitUntil([&] { return ended.size() == 1; }));
    // Releasing the old reply after the second join has ended gives it the chance to open the
    // first address too.
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 2; }));
    // That nothing happens cannot be waited for, so a late effect gets a fixed time to appear.
    test::processEventsFor(std::chrono::milliseconds(200));

    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://second.example.com/"))});
    // The replaced join does not report an end, so the count stays at one.
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(entry.calls.isEmpty());
}

TEST_F(MeetingNotificationsTest, AJoinUnderWayAtSignOutEndsWithoutAWord)
{
    auto gate = std::make_shared<standin::Gate>();
    // A mail address would lead to a failure message if the join went on, so silence proves that
    // it was dropped.
    server.on("GET", "/v1/calendar/events/{id}", Reply::json(200, eventJson("mailto:host@example.com", now() + 60)).heldBy(gate));
    QSignalSpy ended(&manager->responder(), &MeetingNotificationResponder::joinEnded);
    notificationServer->invokeAction(present(promptCategory, promptInfo(QStringLiteral("evt-1"))), joinMeetingAction);
    ASSERT_TRUE(server.waitForRequests(1));

    manager->unregisterDevice(QStringLiteral("session-token"));
    // Sign-out can itself note cancelEndReminder; clearing leaves only what the released reply
    // causes.
    entry.calls.clear();
    gate->release();
    test::processEventsFor(std::chrono::milliseconds(300));

    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(entry.calls.isEmpty()) << "no join failure after sign-out";
    EXPECT_EQ(ended.size(), 0);
}

TEST_F(MeetingNotificationsTest, AnAnswerBeforeMeetingsCanOpenWaitsAndOnlyTheLastIsCarriedOut)
{
    canOpenMeeting = false;
    notificationServer->invokeAction(present(promptCategory, promptInfo(QStringLiteral("evt-1"))), startRecording,
                                     QStringLiteral("activation-1"));
    notificationServer->invokeAction(present(promptCategory, promptInfo(QStringLiteral("evt-2"))), clickOnIt,
                                     QStringLiteral("activation-2"));
    settle();
    // While meetings cannot open, this call must keep the waiting answer and not use it up.
    manager->handlePendingMeeting();
    EXPECT_TRUE(entry.calls.isEmpty());
    EXPECT_TRUE(broughtToFront.isEmpty());

    canOpenMeeting = true;
    manager->handlePendingMeeting();
    // The second call must find nothing, since the first has carried out the answer; otherwise the
    // calls would be noted twice.
    manager->handlePendingMeeting();
    EXPECT_EQ(entry.calls,
              (QStringList{QStringLiteral("presentMeetingReady"), QStringLiteral("startForCalendarEvent evt-2 later")}));
    // The token belongs to the answer kept: "activation-1" is dropped together with evt-1.
    EXPECT_EQ(broughtToFront, QStringList{QStringLiteral("activation-2")});
}

TEST_F(MeetingNotificationsTest, SignOutForgetsTheWaitingAnswerAndTakesEveryNotificationAway)
{
    canOpenMeeting = false;
    const uint prompt = present(promptCategory, promptInfo(QStringLiteral("evt-1")));
    const uint reminder = present(recordingEndCategory, reminderInfo());
    notificationServer->invokeAction(prompt, startRecording);
    settle();
    // Makes sure an answer is waiting; without one the last check would pass even if sign-out
    // forgot nothing.
    ASSERT_TRUE(manager->responder().pendingMeeting().has_value());

    manager->unregisterDevice(std::nullopt);
    EXPECT_EQ(entry.calls, QStringList{QStringLiteral("cancelEndReminder")});
    // The close request reaches the notification server later, so it is waited for, while the call
    // to the recording flow is noted before unregisterDevice returns.
    EXPECT_TRUE(test::waitUntil([&] { return notificationServer->closeCalls().contains(reminder); }));

    canOpenMeeting = true;
    // Removes the cancelEndReminder from sign-out, so the final check sees only what
    // handlePendingMeeting does.
    entry.calls.clear();
    manager->handlePendingMeeting();
    EXPECT_TRUE(entry.calls.isEmpty());
}

} // namespace
} // namespace quendel
