// The demo's recording links and speaker identification answer as the service does: a link per
// transcript, a new title only while the event-title preference is on, and jobs that name the
// automatically labelled speakers after the meeting's participants.

#include "httpfetch.h"

#include "standin/democalendarrecordings.h"
#include "standin/standinserver.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using json = nlohmann::json;
using quendel::test::encodedUrl;
using quendel::test::fetch;

namespace {

// The body is parsed on arrival. Text that is not JSON gives a discarded value instead of an
// exception, so a test should check the status before it reads fields.
struct Answer {
    int status = 0;
    json body;
};

// Each test gets its own server, library and calendar, so links and renames from one test cannot
// reach the next. The fixture shares ownership of the library with the routes, which lets a test
// inspect the stored transcript without sending a request.
class DemoCalendarRecordingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Speaker A appears twice to show that one label gets one name throughout, and Robin is a
        // name already edited by hand, which identification has to leave alone.
        const json utterances = json::array({
            {{"speaker", "Speaker A"}, {"text", "Hello."}, {"start", 0}, {"end", 1000}},
            {{"speaker", "Robin"}, {"text", "Hi."}, {"start", 1000}, {"end", 2000}},
            {{"speaker", "Speaker B"}, {"text", "Shall we?"}, {"start", 2000}, {"end", 3000}},
            {{"speaker", "Speaker A"}, {"text", "Yes."}, {"start", 3000}, {"end", 4000}},
        });
        const json rows = json::array({{{"id", 1}, {"uuid", "t-1"}, {"headline", "Weekly sync"}, {"created_at", 1765875600},
                                        {"collections", json::array()}, {"utterances", utterances}}});
        library = std::make_shared<DemoLibrary>(rows, json::array(), 20, QByteArray("OggS"));
        calendar = std::make_shared<DemoCalendar>();
        installLibraryRoutes(server, library);
        installCalendarRoutes(server, calendar);
        // The recordings work on the same calendar and library objects as the other routes, so a
        // preference saved through the calendar API affects the next link, and a rename shows in
        // the library. The 2 is the number of polls a job answers as running, and the loop in the
        // identification test must match it.
        installCalendarRecordingRoutes(server, std::make_shared<DemoCalendarRecordings>(calendar, library, 2));
        // A fatal failure here keeps the test body from running against a server that is not
        // listening.
        ASSERT_TRUE(server.listen());
    }

    // A null body sends no bytes at all, while an empty object is sent as "{}".
    Answer call(const QByteArray &method, const QByteArray &path, const json &body = nullptr)
    {
        const auto result = fetch(network, method, encodedUrl(server.baseUrl(), path),
                                  body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
                                  {{"Content-Type", "application/json"}});
        return {result.status, json::parse(result.body.toStdString(), nullptr, false)};
    }

    // Reads the library directly, so looking at the names between two polls does not itself count
    // as a poll.
    std::vector<std::string> speakers() const
    {
        std::vector<std::string> names;
        // The named copy lives through the loop, which walks a part of it.
        const json detail = *library->detail("t-1");
        for (const json &utterance : detail["utterances"])
            names.push_back(utterance["speaker"]);
        return names;
    }

    StandinServer server;
    QNetworkAccessManager network;
    std::shared_ptr<DemoLibrary> library;
    std::shared_ptr<DemoCalendar> calendar;
};

TEST_F(DemoCalendarRecordingsTest, ALinkRenamesTheTranscriptOnlyWhileTheEventTitlePreferenceIsOn)
{
    // A recording without a link still answers 200 and only lacks the meeting; its start is the
    // created_at of the row.
    const Answer unlinked = call("GET", "/v1/calendar/recordings/t-1");
    ASSERT_EQ(unlinked.status, 200);
    EXPECT_FALSE(unlinked.body.contains("meeting"));
    EXPECT_EQ(unlinked.body["recorded_start_at"], 1765875600.0);

    // The event-title preference has not been switched on yet, so the link stores the meeting but
    // leaves "Weekly sync" as the headline.
    const Answer linked = call("PUT", "/v1/calendar/recordings/t-1", {{"calendar_event_id", "demo-event-retro"}});
    ASSERT_EQ(linked.status, 200);
    EXPECT_EQ(linked.body["meeting"]["title"], "Sprint retrospective");
    EXPECT_FALSE(linked.body.contains("renamed_title"));
    EXPECT_EQ((*library->detail("t-1"))["headline"], "Weekly sync");
    EXPECT_EQ(call("GET", "/v1/calendar/recordings/t-1").body["meeting"]["id"], "demo-event-retro");

    ASSERT_EQ(call("PUT", "/v1/calendar/preferences",
                   {{"reminders_enabled", true}, {"speaker_names_enabled", true}, {"event_title_enabled", true}})
                  .status,
              200);
    // The transcript is already linked to the retrospective, so this also covers linking over an
    // existing link. With the preference now on, the headline goes from "Weekly sync" to "Hiring
    // sync".
    const Answer renamed = call("PUT", "/v1/calendar/recordings/t-1", {{"calendar_event_id", "demo-event-hiring"}});
    EXPECT_EQ(renamed.body["renamed_title"], "Hiring sync");
    EXPECT_EQ((*library->detail("t-1"))["headline"], "Hiring sync");

    // The whole body is compared, so an unknown event must give this description and no other
    // field.
    EXPECT_EQ(call("PUT", "/v1/calendar/recordings/t-1", {{"calendar_event_id", "no-such-event"}}).body,
              json({{"description", "meeting_unavailable"}}));
    EXPECT_FALSE(call("DELETE", "/v1/calendar/recordings/t-1", json::object()).body.contains("meeting"));
    EXPECT_EQ(call("GET", "/v1/calendar/recordings/unknown").status, 404);
}

TEST_F(DemoCalendarRecordingsTest, IdentificationNamesTheLabelledSpeakersAfterThePollsAndOnlyOnce)
{
    // This has to come before the link is made, because the refusal depends on the transcript
    // having no meeting.
    EXPECT_EQ(call("POST", "/v1/calendar/recordings/t-1/identify-speakers", {{"request_id", "R1"}}).body,
              json({{"description", "meeting_unavailable"}}))
        << "nothing to identify from without a meeting";
    call("PUT", "/v1/calendar/recordings/t-1", {{"calendar_event_id", "demo-event-retro"}});
    const Answer started = call("POST", "/v1/calendar/recordings/t-1/identify-speakers", {{"request_id", "R2"}});
    ASSERT_EQ(started.status, 200);
    const QByteArray job = "/v1/calendar/jobs/" + QByteArray::fromStdString(started.body["job_id"].get<std::string>());
    // With 2 running polls, the first and second requests answer running and the third completes
    // the job.
    for (int poll = 0; poll < 2; ++poll)
        EXPECT_EQ(call("GET", job).body["status"], "running");
    EXPECT_EQ(speakers()[0], "Speaker A") << "nothing changes before the job completes";
    EXPECT_EQ(call("GET", job).body["status"], "completed");
    // The retrospective's participants who did not decline, in order; edited names stay.
    EXPECT_EQ(speakers(), (std::vector<std::string>{"Demo User", "Robin", "Alex Rivera", "Demo User"}));
    // Asking again after completion repeats the outcome, so a client that polls once too often
    // gets no error.
    EXPECT_EQ(call("GET", job).body["status"], "completed");

    // The first job left Demo User, Robin, Alex Rivera and Demo User, so no automatic label
    // remains for a second job to replace.
    EXPECT_EQ(call("POST", "/v1/calendar/recordings/t-1/identify-speakers", {{"request_id", "R3"}}).body,
              json({{"description", "no_unedited_speakers"}}));
    EXPECT_EQ(call("GET", "/v1/calendar/jobs/unknown").status, 404);
}

} // namespace
