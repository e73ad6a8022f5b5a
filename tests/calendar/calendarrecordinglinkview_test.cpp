// The meeting link of the shown transcript: what it shows after loading, linking and unlinking,
// where a link's new title goes, speaker identification on a driven clock, and answers that
// arrive after another transcript was shown.

#include "calendar/calendarrecordinglinkview.h"

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendar/calendarmeetingpicker.h"
#include "calendar/calendarrecordinglinkrow.h"
#include "core/clock.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "ui/design/activityindicator.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace quendel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using standin::Reply;

// Has a start and no end. The views built on it expect its title in the row.
const json linkedMeeting = {{"id", "e-1"}, {"title", "Team stand-up"}, {"start_at", 1765875600}};
// Shown when the polls run out while the job is still unfinished.
const QString stillProcessing = QStringLiteral("Identification is still processing. Reopen the recording shortly.");
const QString namesUpdated = QStringLiteral("Speaker names updated. Reopen the transcript to see the changes.");
// The text for a failure whose code is missing or not known.
const QString couldNotFinish = QStringLiteral("Speaker identification could not finish. Please try again.");

/// A meeting as the picker hands it over.
CalendarEvent meetingEvent(const char *id)
{
    // Only the id is filled in, which is all that a link request sends of a meeting.
    CalendarEvent event;
    event.id = QString::fromUtf8(id);
    return event;
}

class CalendarRecordingLinkViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
    }

    void TearDown() override
    {
        // The view goes first, and the event loop then runs a little while the server, client and
        // clock still exist, so that work the view left behind can finish against live objects.
        view.reset();
        test::processEventsFor(20ms);
    }

    /// The view for `uuid`, shown, once its link is loaded (or its load failed).
    void makeView(const QString &uuid = QStringLiteral("t-1"), bool canEdit = true)
    {
        // In tests that make several views, the new one is built before the assignment destroys
        // the old one.
        view = std::make_unique<CalendarRecordingLinkView>(
            *client, uuid, canEdit,
            [this](const QString &transcript, const QString &title) { renames << std::pair(transcript, title); }, clock);
        view->resize(600, 120);
        view->show();
        // A load ends with either a link or a message, so waiting for one of them covers success
        // and failure. An unlinked transcript still has a link value, with no meeting in it.
        ASSERT_TRUE(test::waitUntil([&] { return view->link() || view->message(); }));
    }

    /// Serves `uuid` linked to `meeting` (none: unlinked).
    void serveLink(const QString &uuid, const json &meeting, bool canEdit = true)
    {
        // An unlinked answer leaves the meeting key out altogether; it does not send null.
        json answer = {{"can_edit", canEdit}};
        if (!meeting.is_null())
            answer["meeting"] = meeting;
        server.on("GET", (QStringLiteral("/v1/calendar/recordings/") + uuid).toUtf8(), Reply::json(200, answer));
    }

    // The {id} pattern counts polls for whichever job, so a poll for an unexpected job would show
    // up too.
    qsizetype jobPolls() const { return server.requests("GET", "/v1/calendar/jobs/{id}").size(); }

    /// Starts identifying and waits until the job was started and the first wait began.
    void startIdentification()
    {
        view->identifySpeakers();
        // Busy has to be set before identifySpeakers returns, as no event loop has run in between.
        ASSERT_TRUE(view->isBusy());
        // Also ends when the view stops being busy, so an identification that is over early does
        // not run into the timeout.
        ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleeps() == 1 || !view->isBusy(); }));
    }

    /// Moves the clock by one poll interval and waits for the poll it lets out.
    void nextPoll(qsizetype expectedPolls)
    {
        // Needs the view to be asleep already; an advance made before its wait began would not
        // count towards that wait.
        clock.advance(2s);
        ASSERT_TRUE(test::waitUntil([&] { return jobPolls() == expectedPolls; })) << expectedPolls;
        // The request having arrived is not enough: its answer must be handled and the next wait
        // begun, or the identification ended, before the clock may move again.
        ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleeps() == 1 || !view->isBusy(); }));
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    ManualClock clock;
    std::unique_ptr<CalendarRecordingLinkView> view;
    // Declared after the view, so it is destroyed before it. TearDown has reset the view by then,
    // and the callback can no longer append here.
    QList<std::pair<QString, QString>> renames;
};

TEST_F(CalendarRecordingLinkViewTest, ShowsTheRowTheLinkButtonTheMenuOrOnlyAMessageAsTheLinkAndRightsAllow)
{
    // The last three fields are the expected visibility of the row, the link button and the
    // options menu.
    struct Case {
        const char *name;
        json meeting;
        bool answerCanEdit;
        bool canEdit;
        bool row;
        bool linkButton;
        bool menu;
    };
    // Editing needs both the service's can_edit and the caller's right. With both, an unlinked
    // transcript gets the button and a linked one the menu; with either missing, a link is shown
    // without controls and an unlinked transcript shows nothing.
    const Case cases[] = {
        {"unlinked, editable", nullptr, true, true, false, true, false},
        {"unlinked, the service refuses edits", nullptr, false, true, false, false, false},
        {"unlinked, the user may not edit", nullptr, true, false, false, false, false},
        {"linked, editable", linkedMeeting, true, true, true, false, true},
        {"linked, the service refuses edits", linkedMeeting, false, true, true, false, false},
        {"linked, the user may not edit", linkedMeeting, true, false, true, false, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        serveLink(QStringLiteral("t-1"), row.meeting, row.answerCanEdit);
        makeView(QStringLiteral("t-1"), row.canEdit);
        EXPECT_EQ(view->row()->isVisible(), row.row);
        EXPECT_EQ(view->linkButton()->isVisible(), row.linkButton);
        EXPECT_EQ(view->optionsButton()->isVisible(), row.menu);
        EXPECT_EQ(view->isVisible(), row.row || row.linkButton) << "nothing to show takes no room";
        if (row.row) {
            EXPECT_EQ(view->row()->titleLabel()->text(), QStringLiteral("Team stand-up"));
        }
    }

    // Goes ahead of the route left by the last case for this one load.
    server.once("GET", "/v1/calendar/recordings/t-1", Reply::json(500, {{"message", "Calendar is resting."}}));
    makeView();
    EXPECT_FALSE(view->link().has_value());
    EXPECT_EQ(view->message(), QStringLiteral("Calendar is resting."));
    EXPECT_TRUE(view->messageLabel()->isVisible());
    EXPECT_FALSE(view->row()->isVisible());
    EXPECT_FALSE(view->linkButton()->isVisible()) << "after a failed load only the message shows";
}

TEST_F(CalendarRecordingLinkViewTest, OnlyALinkAnswerWithANewTitleRenamesItsTranscriptOnce)
{
    serveLink(QStringLiteral("t-7"), nullptr);
    makeView(QStringLiteral("t-7"));
    // The one answer in this test that should rename: it replies to a link and carries
    // renamed_title.
    server.once("PUT", "/v1/calendar/recordings/t-7",
                Reply::json(200, {{"meeting", {{"id", "e-1"}, {"title", "Weekly sync"}}},
                                  {"can_edit", true},
                                  {"renamed_title", "Weekly sync"}}));
    view->linkMeeting(meetingEvent("e-1"));
    ASSERT_TRUE(test::waitUntil([&] { return !view->isBusy(); }));
    EXPECT_EQ(server.requests("PUT", "/v1/calendar/recordings/t-7").first().jsonBody(), json({{"calendar_event_id", "e-1"}}));
    EXPECT_EQ(renames, (QList<std::pair<QString, QString>>{{QStringLiteral("t-7"), QStringLiteral("Weekly sync")}}));
    EXPECT_EQ(view->row()->titleLabel()->text(), QStringLiteral("Weekly sync"));

    // The link succeeds, but without renamed_title the callback must stay quiet.
    server.once("PUT", "/v1/calendar/recordings/t-7",
                Reply::json(200, {{"meeting", {{"id", "e-2"}, {"title", "Planning"}}}, {"can_edit", true}}));
    view->linkMeeting(meetingEvent("e-2"));
    ASSERT_TRUE(test::waitUntil([&] { return !view->isBusy(); }));
    // Carries a title on purpose, to show that an unlink's answer is not read for one.
    server.once("DELETE", "/v1/calendar/recordings/t-7",
                Reply::json(200, {{"can_edit", true}, {"renamed_title", "Ignored"}}));
    view->unlinkMeeting();
    // Waits for the meeting itself to go; the link value stays, now without one.
    ASSERT_TRUE(test::waitUntil([&] { return view->link() && !view->link()->meeting; }));
    EXPECT_TRUE(view->linkButton()->isVisible()) << "unlinked, the link button is back";
    // The request still has a JSON body, an empty object.
    EXPECT_EQ(server.requests("DELETE", "/v1/calendar/recordings/t-7").first().jsonBody(), json::object());
    EXPECT_EQ(renames.size(), 1) << "a link without a new title, an unlink and a load never rename";
}

TEST_F(CalendarRecordingLinkViewTest, WhileBusyNeitherALinkNorAnIdentificationIsSentAndTheMenuIsOff)
{
    serveLink(QStringLiteral("t-1"), linkedMeeting);
    makeView();
    const auto gate = std::make_shared<standin::Gate>();
    server.once("PUT", "/v1/calendar/recordings/t-1",
                Reply::json(200, {{"meeting", linkedMeeting}, {"can_edit", true}}).heldBy(gate));
    view->linkMeeting(meetingEvent("e-1"));
    // Once the first request is held at the server, the view is surely in the middle of its work.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(view->isBusy());
    EXPECT_FALSE(view->optionsButton()->isEnabled());
    EXPECT_TRUE(view->busyIndicator()->isVisible());
    // Both calls are dropped, not queued.
    view->linkMeeting(meetingEvent("e-2"));
    view->identifySpeakers();
    // Nothing can be waited for when nothing should happen, so this gives a wrongly sent request
    // time to arrive.
    test::processEventsFor(100ms);
    EXPECT_EQ(server.requests("PUT", "/v1/calendar/recordings/{id}").size(), 1);
    EXPECT_TRUE(server.requests("POST", "/v1/calendar/recordings/{id}/identify-speakers").isEmpty());
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !view->isBusy(); }));
    EXPECT_TRUE(view->optionsButton()->isEnabled());
    EXPECT_FALSE(view->busyIndicator()->isVisible());
}

TEST_F(CalendarRecordingLinkViewTest, ChooseMeetingWhileLinkedSendsANewLinkForTheChosenMeeting)
{
    serveLink(QStringLiteral("t-1"), linkedMeeting);
    // Answers whatever period the picker asks for, so the test does not depend on which one it
    // opens with.
    server.on("GET", "/v1/calendar/events",
              Reply::json(200, {{"events", json::array({{{"id", "e-5"}, {"title", "Design review"}, {"start_at", 1765900000}, {"all_day", false}, {"eligible_for_reminder", true}, {"participants", json::array()}}})}}));
    server.on("PUT", "/v1/calendar/recordings/t-1",
              Reply::json(200, {{"meeting", {{"id", "e-5"}, {"title", "Design review"}}}, {"can_edit", true}}));
    makeView();
    view->chooseMeetingAction()->trigger();
    // The view provides the picker; the test merely borrows the pointer and does not touch it
    // again after the click.
    CalendarMeetingPicker *picker = view->picker();
    ASSERT_TRUE(picker);
    // Idle alone would not do, because with an empty list there is no row 0 to click.
    ASSERT_TRUE(test::waitUntil([&] { return !picker->isLoading() && !picker->events().isEmpty(); }))
        << picker->period().toStdString() << " " << picker->error().value_or(QString()).toStdString();
    const QRect first = picker->listView()->visualRect(picker->listView()->model()->index(0, 0));
    QTest::mouseClick(picker->listView()->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_TRUE(test::waitUntil([&] { return view->row()->titleLabel()->text() == QStringLiteral("Design review"); }));
    // A meeting chosen while another is linked goes out as the same PUT as a first link, with the
    // new id.
    EXPECT_EQ(server.requests("PUT", "/v1/calendar/recordings/t-1").first().jsonBody(), json({{"calendar_event_id", "e-5"}}));
}

TEST_F(CalendarRecordingLinkViewTest, ARefusedIdentificationShowsTheTextOfItsCode)
{
    serveLink(QStringLiteral("t-1"), linkedMeeting);
    makeView();
    // The code arrives in the description field of the error, and the view shows the sentence for
    // it instead of the raw code.
    server.once("POST", "/v1/calendar/recordings/t-1/identify-speakers",
                Reply::json(409, {{"description", "no_unedited_speakers"}}));
    view->identifySpeakers();
    ASSERT_TRUE(test::waitUntil([&] { return !view->isBusy(); }));
    EXPECT_EQ(view->message(),
              QStringLiteral("There are no automatically labeled speakers to update. Your edited names have been preserved."));
    // A refused start yields no job, so there is nothing to poll.
    EXPECT_EQ(jobPolls(), 0);
}

TEST_F(CalendarRecordingLinkViewTest, AJobThatNeverEndsIsPolledSixtyTimesTwoSecondsApartThenLeftToTheService)
{
    serveLink(QStringLiteral("t-1"), linkedMeeting);
    server.on("POST", "/v1/calendar/recordings/t-1/identify-speakers", Reply::json(200, {{"job_id", "j-1"}, {"status", "queued"}}));
    // The job reports running for good, so the limit on polls is what ends the identification.
    server.on("GET", "/v1/calendar/jobs/j-1", Reply::json(200, {{"job_id", "j-1"}, {"status", "running"}}));
    makeView();
    startIdentification();
    // One millisecond short of the interval; the single millisecond added below completes it.
    clock.advance(1999ms);
    test::processEventsFor(50ms);
    EXPECT_EQ(jobPolls(), 0) << "no poll before two seconds";
    clock.advance(1ms);
    ASSERT_TRUE(test::waitUntil([&] { return jobPolls() == 1; }));
    // The loop may advance the clock only after the second wait has begun.
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleeps() == 1; }));
    // Poll 1 was made above, so 59 more make 60, or 120 seconds on the driven clock. After the
    // last one no new wait starts, and nextPoll returns because the view is no longer busy.
    for (int poll = 2; poll <= 60; ++poll)
        nextPoll(poll);
    ASSERT_TRUE(test::waitUntil([&] { return !view->isBusy(); }));
    EXPECT_EQ(view->message(), stillProcessing);
    EXPECT_EQ(clock.pendingSleeps(), 0);
    // Five more intervals pass, enough to let out a poll that was still pending.
    clock.advance(10s);
    test::processEventsFor(100ms);
    EXPECT_EQ(jobPolls(), 60) << "no 61st request";
}

TEST_F(CalendarRecordingLinkViewTest, TheJobsAnswerDecidesTheOutcome)
{
    struct Case {
        const char *name;
        Reply poll;
        int polls;  // polls until the end
        QString message;
    };
    // A known error code gets its own sentence, a missing or unknown one the general text, and a
    // poll that itself fails shows the service's message. Each of these ends the identification at
    // the first poll.
    const Case cases[] = {
        {"completed", Reply::json(200, {{"job_id", "j-1"}, {"status", "completed"}}), 1, namesUpdated},
        {"failed, known code", Reply::json(200, {{"job_id", "j-1"}, {"status", "failed"}, {"error_code", "meeting_unavailable"}}),
         1, QStringLiteral("This meeting is no longer available. Refresh Calendar or choose another meeting.")},
        {"failed, no code", Reply::json(200, {{"job_id", "j-1"}, {"status", "failed"}}), 1, couldNotFinish},
        {"cancelled, unknown code", Reply::json(200, {{"job_id", "j-1"}, {"status", "cancelled"}, {"error_code", "gone"}}), 1,
         couldNotFinish},
        {"the job request fails", Reply::json(500, {{"message", "Jobs are resting."}}), 1, QStringLiteral("Jobs are resting.")},
    };
    serveLink(QStringLiteral("t-1"), linkedMeeting);
    server.on("POST", "/v1/calendar/recordings/t-1/identify-speakers", Reply::json(200, {{"job_id", "j-1"}, {"status", "queued"}}));
    makeView();
    // One view runs all the cases in turn, so a message left over from the case before would be
    // caught as well.
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Sets the poll count back to zero; the routes stay, and the start request keeps its
        // answer.
        server.clearRequests();
        server.once("GET", "/v1/calendar/jobs/j-1", row.poll);
        startIdentification();
        clock.advance(2s);
        ASSERT_TRUE(test::waitUntil([&] { return !view->isBusy(); }));
        EXPECT_EQ(view->message(), row.message);
        EXPECT_EQ(jobPolls(), row.polls);
        EXPECT_EQ(clock.pendingSleeps(), 0);
    }

    // Statuses compare exactly: "Completed" is not the end.
    server.clearRequests();
    // The newest route answers first.
    server.once("GET", "/v1/calendar/jobs/j-1", Reply::json(200, {{"job_id", "j-1"}, {"status", "completed"}}));
    server.once("GET", "/v1/calendar/jobs/j-1", Reply::json(200, {{"job_id", "j-1"}, {"status", "Completed"}}));
    startIdentification();
    clock.advance(2s);
    // One poll made and asleep again means the view took "Completed" for a status that is not
    // final.
    ASSERT_TRUE(test::waitUntil([&] { return jobPolls() == 1 && clock.pendingSleeps() == 1; }));
    EXPECT_TRUE(view->isBusy());
    clock.advance(2s);
    ASSERT_TRUE(test::waitUntil([&] { return !view->isBusy(); }));
    EXPECT_EQ(view->message(), namesUpdated);
    // The second poll got the lowercase status, and that one ended it.
    EXPECT_EQ(jobPolls(), 2);
}

// An answer belongs to the transcript that was shown when its request was sent. The rename still
// goes out, under that transcript's own id, while the row, message and busy state of the one now
// shown stay as they are.
TEST_F(CalendarRecordingLinkViewTest, ALateLinkLeavesTheShownTranscriptAloneAndRenamesItsOwn)
{
    serveLink(QStringLiteral("A"), nullptr);
    serveLink(QStringLiteral("B"), {{"id", "e-9"}, {"title", "Budget review"}});
    makeView(QStringLiteral("A"));
    const auto gate = std::make_shared<standin::Gate>();
    server.once("PUT", "/v1/calendar/recordings/A",
                Reply::json(200, {{"meeting", {{"id", "e-1"}, {"title", "Weekly sync"}}},
                                  {"can_edit", true},
                                  {"renamed_title", "Weekly sync"}})
                    .heldBy(gate));
    view->linkMeeting(meetingEvent("e-1"));
    // The switch must come after the server has A's request, so that the answer is surely still
    // open when B is shown.
    ASSERT_TRUE(gate->waitUntilHeld(1));

    view->setTranscript(QStringLiteral("B"), true);
    EXPECT_FALSE(view->isBusy()) << "B starts idle";
    // Counts on setTranscript having dropped A's link, as otherwise the wait would end before B's
    // had loaded.
    ASSERT_TRUE(test::waitUntil([&] { return view->link().has_value(); }));
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !renames.isEmpty(); }));
    // The rename may come before other effects of the late answer, so these get time to show
    // before B is checked.
    test::processEventsFor(50ms);
    EXPECT_EQ(renames, (QList<std::pair<QString, QString>>{{QStringLiteral("A"), QStringLiteral("Weekly sync")}}));
    EXPECT_EQ(view->row()->titleLabel()->text(), QStringLiteral("Budget review"));
    EXPECT_FALSE(view->message().has_value());
    EXPECT_FALSE(view->isBusy());
    EXPECT_TRUE(view->optionsButton()->isEnabled());

    // A failure answered late shows nowhere either.
    const auto unlinking = std::make_shared<standin::Gate>();
    // Held like the link above, but with a failure, whose message must not turn up under A.
    server.once("DELETE", "/v1/calendar/recordings/B", Reply::json(500, {{"message", "Late failure."}}).heldBy(unlinking));
    view->unlinkMeeting();
    ASSERT_TRUE(unlinking->waitUntilHeld(1));
    view->setTranscript(QStringLiteral("A"), true);
    ASSERT_TRUE(test::waitUntil([&] { return view->link().has_value(); }));
    unlinking->release();
    // No change is expected, so there is no condition to wait for, just a span of time.
    test::processEventsFor(100ms);
    EXPECT_FALSE(view->message().has_value());
    EXPECT_EQ(view->transcriptUUID(), QStringLiteral("A"));
}

// The switch comes while A's identification sleeps between its first and second poll. Waking it
// must not lead to another request, nor to a message under B.
TEST_F(CalendarRecordingLinkViewTest, AnIdentificationForTheFormerTranscriptStopsAtItsNextWait)
{
    serveLink(QStringLiteral("A"), linkedMeeting);
    serveLink(QStringLiteral("B"), linkedMeeting);
    server.on("POST", "/v1/calendar/recordings/A/identify-speakers", Reply::json(200, {{"job_id", "j-A"}, {"status", "queued"}}));
    server.on("GET", "/v1/calendar/jobs/j-A", Reply::json(200, {{"job_id", "j-A"}, {"status", "running"}}));
    makeView(QStringLiteral("A"));
    startIdentification();
    // Answered with running, so A's job is unfinished and its next wait has begun when the
    // transcript changes.
    nextPoll(1);

    view->setTranscript(QStringLiteral("B"), true);
    ASSERT_TRUE(test::waitUntil([&] { return view->link().has_value(); }));
    // Busy follows the transcript shown, so B is free although A's job has not ended.
    EXPECT_FALSE(view->isBusy());
    EXPECT_TRUE(view->optionsButton()->isEnabled());
    EXPECT_FALSE(view->busyIndicator()->isVisible());
    // Well past A's two-second wait, so the sleeping identification does wake up and has the
    // chance to poll.
    clock.advance(10s);
    test::processEventsFor(100ms);
    EXPECT_EQ(jobPolls(), 1) << "no further job request for A";
    EXPECT_FALSE(view->message().has_value());
}

// The mapping is static and needs neither view nor server, hence no fixture. Codes match exactly:
// MEETING_UNAVAILABLE gets the default text, although its lowercase form has one of its own. A
// missing code and an empty one get the default too.
TEST(CalendarRecordingLinkViewFailureText, KnownCodesHaveTheirTextAndAnythingElseTheDefault)
{
    EXPECT_EQ(CalendarRecordingLinkView::identificationFailureMessage(QStringLiteral("speaker_name_consent_required")),
              QStringLiteral("Enable participant names in Calendar settings to identify speakers."));
    EXPECT_EQ(CalendarRecordingLinkView::identificationFailureMessage(QStringLiteral("no_additional_speakers_identified")),
              QStringLiteral("No additional speakers could be identified. Existing names are unchanged."));
    // Codes of the same table that are not about speakers are not identification outcomes.
    for (const std::optional<QString> &code :
         {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("MEETING_UNAVAILABLE")),
          std::optional<QString>(QStringLiteral("organization_creation_disabled"))})
        EXPECT_EQ(CalendarRecordingLinkView::identificationFailureMessage(code), couldNotFinish)
            << code.value_or(QStringLiteral("<none>")).toStdString();
}

} // namespace
} // namespace quendel
