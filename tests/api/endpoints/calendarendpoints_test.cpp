#include "api/endpoints/calendarendpoints.h"
#include "api/json/jsonparser.h"
#include "endpointtestsupport.h"

#include <cmath>
#include <limits>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

const nlohmann::json recordingReply = {{"can_edit", true}};
const nlohmann::json jobReply = {{"job_id", "j1"}, {"status", "queued"}};

class CalendarEndpointsTest : public EndpointTest {};

struct EventsQueryCase {
    const char *name;
    std::optional<double> startAt;
    std::optional<double> endAt;
    QByteArray expectedQuery;
};

class CalendarEventsQueryTest : public CalendarEndpointsTest, public ::testing::WithParamInterface<EventsQueryCase> {};

TEST_P(CalendarEventsQueryTest, BoundsAreWholeSecondsAndNeedAStart)
{
    server.on("GET", "/v1/calendar/events", Reply::json(200, {{"events", nlohmann::json::array()}}));
    await(fetchCalendarEvents(*client, QStringLiteral("upcoming"), 0, GetParam().startAt, GetParam().endAt));
    EXPECT_EQ(server.lastRequest().rawQuery, GetParam().expectedQuery);
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
}

constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarEventsQueryTest,
    ::testing::Values(EventsQueryCase{"NoBounds", std::nullopt, std::nullopt, "period=upcoming&offset=0"},
                      EventsQueryCase{"Truncated", 12.9, 100.2, "period=upcoming&offset=0&start_at=12&end_at=100"},
                      EventsQueryCase{"NegativeHalf", -0.5, std::nullopt, "period=upcoming&offset=0&start_at=0&end_at=0"},
                      EventsQueryCase{"EndWithoutStart", std::nullopt, 50, "period=upcoming&offset=0"},
                      EventsQueryCase{"InfiniteStart", infinity, 50, "period=upcoming&offset=0"},
                      EventsQueryCase{"NaNStart", std::nan(""), 50, "period=upcoming&offset=0"},
                      EventsQueryCase{"InfiniteEnd", 40, infinity, "period=upcoming&offset=0&start_at=40&end_at=40"},
                      EventsQueryCase{"TooLarge", 9.3e18, std::nullopt, "period=upcoming&offset=0"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CalendarEndpointsTest, AccountLevelCallsSendNoWorkspaceAndTheOthersDo)
{
    server.on("GET", "/v1/calendar/connections",
              Reply::json(200, {{"accounts", nlohmann::json::array()},
                                {"preferences", {{"reminders_enabled", true}, {"speaker_names_enabled", false}}}}));
    server.on("POST", "/v1/calendar/connections", Reply::json(200, {{"authorization_url", "https://consent.test/a"}}));
    server.on("DELETE", "/v1/calendar/connections/{id}", Reply::json(200, {{"status", "ok"}}));
    server.on("PUT", "/v1/calendar/preferences", Reply::json(200, {{"reminders_enabled", true}, {"speaker_names_enabled", true}}));
    server.on("GET", "/v1/calendar/events/{id}",
              Reply::json(200, {{"event", {{"id", "e1"}, {"title", "Sync"}, {"all_day", false},
                                           {"eligible_for_reminder", true}, {"participants", nlohmann::json::array()}}}}));
    server.on("GET", "/v1/calendar/recordings/{id}", Reply::json(200, recordingReply));
    server.on("PUT", "/v1/calendar/recordings/{id}", Reply::json(200, recordingReply));
    server.on("DELETE", "/v1/calendar/recordings/{id}", Reply::json(200, recordingReply));
    server.on("POST", "/v1/calendar/recordings/{id}/identify-speakers", Reply::json(201, jobReply));
    server.on("GET", "/v1/calendar/jobs/{id}", Reply::json(200, jobReply));

    await(fetchCalendarConnections(*client));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    EXPECT_EQ(await(createCalendarConnection(*client, QStringLiteral("macos"))).authorizationUrl.host(),
              QStringLiteral("consent.test"));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"client", "macos"}}));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    await(deleteCalendarConnection(*client, 42));
    EXPECT_EQ(server.lastRequest().method, QByteArray("DELETE"));
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/v1/calendar/connections/42"));
    EXPECT_EQ(server.lastRequest().body, QByteArray("{}"));
    EXPECT_EQ(server.lastRequest().header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    await(updateCalendarPreferences(*client, CalendarPreferences{true, false, std::nullopt}));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"reminders_enabled", true}, {"speaker_names_enabled", false}}));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);

    await(fetchCalendarEvent(*client, QStringLiteral("e1")));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    await(fetchCalendarRecording(*client, QStringLiteral("t1")));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    await(linkCalendarRecording(*client, QStringLiteral("t1"), QStringLiteral("e1")));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"calendar_event_id", "e1"}}));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    await(unlinkCalendarRecording(*client, QStringLiteral("t1")));
    EXPECT_EQ(server.lastRequest().body, QByteArray("{}"));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    await(identifyRecordingSpeakers(*client, QStringLiteral("t1")));
    const std::string firstRequestID = server.lastRequest().jsonBody().value("request_id", "");
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    await(identifyRecordingSpeakers(*client, QStringLiteral("t1")));
    EXPECT_EQ(firstRequestID.size(), 36u);
    EXPECT_NE(server.lastRequest().jsonBody().value("request_id", ""), firstRequestID);
    await(fetchCalendarJob(*client, QStringLiteral("j1")));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));

    // Bodies of calendar calls never reach the log.
    EXPECT_EQ(log.linesContaining(QStringLiteral("PUT /calendar/preferences headers=")).filter(QStringLiteral("body=<account administration>")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("GET /calendar/connections headers=")).filter(QStringLiteral("body=<empty>")).size(), 1);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Response /calendar")).filter(QStringLiteral("reminders_enabled")).isEmpty());
}

struct RecordCase {
    const char *name;
    const char *json;
    bool decodes;
};

class CalendarEventDecodingTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(CalendarEventDecodingTest, KindsAreStrict)
{
    const QByteArray body = GetParam().json;
    if (GetParam().decodes)
        EXPECT_NO_THROW(decodeJson<CalendarEventResponse>(body));
    else
        EXPECT_THROW(decodeJson<CalendarEventResponse>(body), DecodingError);
}

#define EVENT(extra) R"({"event":{"id":"e","title":"T","all_day":false,"eligible_for_reminder":true,"participants":[])" extra "}}"

INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarEventDecodingTest,
    ::testing::Values(RecordCase{"Minimal", EVENT(""), true},
                      RecordCase{"FlagAsNumber", R"({"event":{"id":"e","title":"T","all_day":1,"eligible_for_reminder":true,"participants":[]}})", false},
                      RecordCase{"EmptyAddress", EVENT(R"(,"meeting_url":"")"), false},
                      RecordCase{"MissingParticipants", R"({"event":{"id":"e","title":"T","all_day":false,"eligible_for_reminder":true}})", false},
                      RecordCase{"NumericId", R"({"event":{"id":5,"title":"T","all_day":false,"eligible_for_reminder":true,"participants":[]}})", false},
                      RecordCase{"NullOptional", EVENT(R"(,"location":null,"start_at":1.5)"), true},
                      RecordCase{"BadParticipant", R"({"event":{"id":"e","title":"T","all_day":false,"eligible_for_reminder":true,"participants":[{"name":"A"}]}})", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CalendarRecordsTest, MissingRecordingsDifferFromAnEmptyList)
{
    EXPECT_EQ(decodeJson<CalendarEventResponse>(EVENT("")).recordings, std::nullopt);
    const QByteArray withEmpty =
        R"({"recordings":[],"event":{"id":"e","title":"T","all_day":false,"eligible_for_reminder":true,"participants":[]}})";
    EXPECT_EQ(decodeJson<CalendarEventResponse>(withEmpty).recordings->size(), 0);
    const QByteArray withNull =
        R"({"recordings":null,"event":{"id":"e","title":"T","all_day":false,"eligible_for_reminder":true,"participants":[]}})";
    EXPECT_EQ(decodeJson<CalendarEventResponse>(withNull).recordings, std::nullopt);
}

} // namespace
