// The toolbar's calendar model against the stand-in: what a refresh asks for and when, which
// refresh may publish, the state each answer gives, and the minute loop.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendarconnectionsanswer.h"
#include "calendar/calendartoolbarmodel.h"
#include "core/clock.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;
using State = CalendarToolbarModel::State;
using namespace std::chrono_literals;

json account(std::optional<const char *> health)
{
    json value = {{"id", 7}, {"email", "dana@example.com"}};
    // Without a health the key is still sent, holding null, so the model meets an explicit null
    // and not an absent field.
    if (health)
        value["token_health"] = *health;
    else
        value["token_health"] = nullptr;
    return value;
}

json events(std::initializer_list<const char *> titles)
{
    // Starts as an array because a default json value is null: events({}) must answer an empty
    // list.
    json list = json::array();
    for (const char *title : titles)
        list.push_back({{"id", title}, {"title", title}, {"all_day", false}, {"eligible_for_reminder", false},
                        {"participants", json::array()}});
    return {{"events", list}};
}

/// Runs the loop and notes when it has returned.
QCoro::Task<void> runLoop(CalendarToolbarModel &model, CancellationToken token, bool &ended)
{
    // The coroutine keeps references to the model and to `ended`, so both must outlive it. The
    // token is a copy, yet cancelling the test's own token ends the loop, since the copies share
    // their state.
    co_await model.runAutoRefresh(token);
    ended = true;
}

// One healthy account and one meeting are the standing answers. Tests replace them with on() or
// override a single request with once(), and move the clock by hand to pass the one-minute
// throttle.
class CalendarToolbarModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        server.on("GET", "/v1/calendar/connections", Reply::json(200, test::calendarConnectionsAnswer(json::array({account("active")}))));
        server.on("GET", "/v1/calendar/events", Reply::json(200, events({"Weekly sync"})));
        model = std::make_unique<CalendarToolbarModel>(*client, clock);
    }

    // Counts requests on every path since the last clearRequests(). A refresh that finds a healthy
    // account adds 2, connections and then events; one that stops after the accounts adds 1.
    int requestCount() const { return int(server.requests().size()); }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    ManualClock clock;
    std::unique_ptr<CalendarToolbarModel> model;
};

TEST_F(CalendarToolbarModelTest, UnforcedRefreshesRunOnceAMinuteAndForcedOnesAlways)
{
    EXPECT_EQ(model->state(), State::Loading);
    test::await(model->refresh(false));
    ASSERT_EQ(requestCount(), 2) << "the first refresh always runs";
    EXPECT_EQ(model->state(), State::Connected);
    ASSERT_EQ(model->events().size(), 1);
    EXPECT_EQ(model->events().first().title, QStringLiteral("Weekly sync"));
    EXPECT_FALSE(model->isRefreshing());

    clock.advance(30s);
    test::await(model->refresh(false));
    EXPECT_EQ(requestCount(), 2) << "30 s after a success an unforced refresh sends nothing";
    // Cleared so that sent[0] and sent[1] below are the forced refresh's own requests.
    server.clearRequests();
    test::await(model->refresh(true));
    const QList<standin::RecordedRequest> sent = server.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, QByteArray("GET"));
    EXPECT_EQ(sent[1].method, QByteArray("GET"));
    // The order matters: the accounts' answer decides whether the events are asked for at all.
    EXPECT_EQ(sent[0].path(), QStringLiteral("/v1/calendar/connections"));
    EXPECT_EQ(sent[1].path(), QStringLiteral("/v1/calendar/events"));
    EXPECT_EQ(sent[1].queryValue(QStringLiteral("period")), QStringLiteral("upcoming"));
    EXPECT_EQ(sent[1].queryValue(QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_FALSE(sent[1].hasQueryItem(QStringLiteral("start_at")));
}

TEST_F(CalendarToolbarModelTest, AForcedRefreshOvertakesOneUnderWayWhoseLateAnswersChangeNothing)
{
    auto gate = std::make_shared<standin::Gate>();
    // Only the first connections request gets this held answer without accounts. The forced
    // refresh below gets the standing one, so it can finish while the first still waits.
    server.once("GET", "/v1/calendar/connections",
                [gate](const auto &) { return Reply::json(200, test::calendarConnectionsAnswer(json::array())).heldBy(gate); });
    // A QCoro task starts running when called, so the request goes out before anything awaits
    // `first`.
    auto first = model->refresh(false);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(model->isRefreshing());
    test::await(model->refresh(false));
    // The one request is the held one; its refresh has not got as far as the events.
    EXPECT_EQ(requestCount(), 1) << "an unforced refresh does not overlap the one under way";

    test::await(model->refresh(true));
    EXPECT_EQ(model->state(), State::Connected);
    EXPECT_EQ(model->events().size(), 1);
    // The flag follows the newest refresh: it is already down although the first one is still
    // waiting for its answer.
    EXPECT_FALSE(model->isRefreshing());
    gate->release();
    // Waits until the older refresh has dealt with its late answer. Had that been published, the
    // state would be Disconnected and the list empty.
    test::await(std::move(first));
    EXPECT_EQ(model->state(), State::Connected) << "the older answer, no accounts, is dropped";
    EXPECT_EQ(model->events().size(), 1);
    EXPECT_FALSE(model->isRefreshing());
}

TEST_F(CalendarToolbarModelTest, TheAccountsTokenHealthDecidesTheState)
{
    struct HealthCase {
        const char *name;
        json accounts;
        // Prepared even where the events must not be read, so a wrong read would bring in a
        // meeting.
        json eventsAnswer;
        State state;
        qsizetype events;
    };
    // The health must match "active" exactly, so "Active" asks for a reconnect just as null and
    // "expired" do. One active account among others is enough for Connected, and having no account
    // at all is Disconnected, not Reconnect.
    const HealthCase cases[] = {
        {"capitalised", json::array({account("Active")}), events({"Weekly sync"}), State::Reconnect, 0},
        {"null", json::array({account(std::nullopt)}), events({"Weekly sync"}), State::Reconnect, 0},
        {"expired", json::array({account("expired")}), events({"Weekly sync"}), State::Reconnect, 0},
        {"one active among others", json::array({account("expired"), account("active"), account(std::nullopt)}),
         events({"Weekly sync", "Design review"}), State::Connected, 2},
        {"no events", json::array({account("active")}), events({}), State::Connected, 0},
        {"no accounts", json::array(), events({"Weekly sync"}), State::Disconnected, 0},
    };
    for (const HealthCase &health : cases) {
        SCOPED_TRACE(health.name);
        // Each case follows a refresh that found a meeting, so a cleared list shows.
        server.on("GET", "/v1/calendar/connections", Reply::json(200, test::calendarConnectionsAnswer(json::array({account("active")}))));
        server.on("GET", "/v1/calendar/events", Reply::json(200, events({"Weekly sync"})));
        test::await(model->refresh(true));
        ASSERT_EQ(model->events().size(), 1);

        server.on("GET", "/v1/calendar/connections", Reply::json(200, test::calendarConnectionsAnswer(health.accounts)));
        server.on("GET", "/v1/calendar/events", Reply::json(200, health.eventsAnswer));
        // Leaves out the preparing refresh, so the events count below is that of the case alone.
        server.clearRequests();
        test::await(model->refresh(true));
        EXPECT_EQ(model->state(), health.state);
        EXPECT_EQ(model->events().size(), health.events);
        EXPECT_EQ(server.requests("GET", "/v1/calendar/events").size(), health.state == State::Connected ? 1 : 0)
            << "events are read only for a healthy account";
    }
}

TEST_F(CalendarToolbarModelTest, AFailedRefreshShowsUnavailableAndLeavesTheThrottleWhereItWas)
{
    test::await(model->refresh(false));
    ASSERT_EQ(model->state(), State::Connected);
    clock.advance(30s);
    // The connections request still succeeds; the failure comes in the second step, after the
    // account was found healthy.
    server.once("GET", "/v1/calendar/events", Reply::json(500, {{"message", "calendar down"}}));
    test::await(model->refresh(true));
    EXPECT_EQ(model->state(), State::Unavailable);
    // The meeting from the earlier success is cleared, not kept beside the Unavailable state.
    EXPECT_TRUE(model->events().isEmpty());
    EXPECT_FALSE(model->isRefreshing());

    server.clearRequests();
    // Success at 0 s, failure at 30 s, now 50 s: still inside the minute, so a failure does not
    // bring the next unforced refresh forward.
    clock.advance(20s);
    test::await(model->refresh(false));
    EXPECT_EQ(requestCount(), 0) << "50 s after the last success";
    // At 61 s the minute since the success is over. Counted from the failure, only 31 s would have
    // passed and nothing would be sent.
    clock.advance(11s);
    test::await(model->refresh(false));
    EXPECT_EQ(requestCount(), 2) << "61 s after the last success, though 31 s after the failure";
    EXPECT_EQ(model->state(), State::Connected);

    server.once("GET", "/v1/calendar/connections", Reply::json(500, {{"message", "down"}}));
    test::await(model->refresh(true));
    EXPECT_EQ(model->state(), State::Unavailable) << "a failed connections request too";
}

TEST_F(CalendarToolbarModelTest, AClockSetBackDoesNotStopUnforcedRefreshes)
{
    test::await(model->refresh(false));
    ASSERT_EQ(requestCount(), 2);
    // The last success now lies a day ahead. A plain test for less than a minute elapsed would see
    // a negative time and hold back unforced refreshes for over a day.
    clock.setNow(clock.now().addDays(-1));
    test::await(model->refresh(false));
    EXPECT_EQ(requestCount(), 4);
    // The refresh just made set the throttle's start to the new time, so 10 s later it holds
    // again.
    clock.advance(10s);
    test::await(model->refresh(false));
    EXPECT_EQ(requestCount(), 4) << "the throttle counts from the refresh after the change";
}

TEST_F(CalendarToolbarModelTest, TheLoopRefreshesEveryMinuteAndEndsWithinOneTurnOnceCancelled)
{
    CancellationToken loop;
    bool ended = false;
    auto running = runLoop(*model, loop, ended);
    // The loop refreshes first and sleeps afterwards. Waiting for its sleep makes sure that the
    // minute below passes while it is asleep.
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleeps() == 1; }));
    EXPECT_EQ(requestCount(), 2);
    clock.advance(60s);
    // Both parts are needed: four requests show the second refresh, and the pending sleep shows
    // the loop is past it, so the cancel below strikes a sleep and not a refresh.
    ASSERT_TRUE(test::waitUntil([&] { return requestCount() == 4 && clock.pendingSleeps() == 1; }));

    loop.cancel();
    // A single turn on purpose; waiting longer would not show how soon the loop ends.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended) << "cancelled during its sleep, the loop ends within one event-loop turn";
    // Two more minutes, in which a loop still running would refresh again.
    clock.advance(120s);
    test::processEventsFor(50ms);
    EXPECT_EQ(requestCount(), 4);
}

TEST_F(CalendarToolbarModelTest, CancellingTheLoopDuringARefreshChangesNothingButTheRefreshingFlag)
{
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/calendar/connections",
                [gate](const auto &) { return Reply::json(200, test::calendarConnectionsAnswer(json::array())).heldBy(gate); });
    CancellationToken loop;
    bool ended = false;
    auto running = runLoop(*model, loop, ended);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    ASSERT_TRUE(model->isRefreshing());
    // The answer is still held, so the loop has to end without it.
    loop.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_FALSE(model->isRefreshing());
    // Cancelling is not treated as a failure, which would show Unavailable, and the held answer
    // without accounts is not published as Disconnected.
    EXPECT_EQ(model->state(), State::Loading);
    // No sleep is left behind: the loop stops after the cancelled refresh and does not begin its
    // minute's wait.
    EXPECT_EQ(clock.pendingSleeps(), 0);
    gate->release();
}

} // namespace
} // namespace quendel
