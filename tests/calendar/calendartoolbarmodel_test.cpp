// The toolbar's calendar model: what a refresh asks for, how often, and its minute-by-minute loop.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "calendar/calendartoolbarmodel.h"
#include "core/clock.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

class CalendarToolbarModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        server.on("GET", "/v1/calendar/connections",
                  Reply::json(200, {{"accounts", json::array({{{"id", 7}, {"email", "dana@example.com"}}})},
                                    {"preferences", {{"reminders_enabled", true}, {"speaker_names_enabled", false}}}}));
        server.on("GET", "/v1/calendar/events",
                  Reply::json(200, {{"events", json::array({{{"id", "e-1"}, {"title", "Weekly sync"}, {"all_day", false}, {"eligible_for_reminder", false}, {"participants", json::array()}}})}}));
        model = std::make_unique<CalendarToolbarModel>(*client, clock);
    }

    QStringList requestPaths() const
    {
        QStringList paths;
        for (const auto &request : server.requests())
            paths << request.path();
        return paths;
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    ManualClock clock;
    std::unique_ptr<CalendarToolbarModel> model;
};

TEST_F(CalendarToolbarModelTest, ARefreshAsksForTheConnectionsThenTheEventsAndAtMostOnceAMinute)
{
    test::await(model->refresh(false));
    EXPECT_EQ(requestPaths(), (QStringList{QStringLiteral("/v1/calendar/connections"), QStringLiteral("/v1/calendar/events")}));
    ASSERT_EQ(model->accounts().size(), 1);
    ASSERT_EQ(model->upcomingEvents().size(), 1);
    EXPECT_EQ(model->upcomingEvents().first().title, QStringLiteral("Weekly sync"));
    EXPECT_EQ(server.requests().last().queryValue(QStringLiteral("period")), QStringLiteral("upcoming"));

    clock.advance(std::chrono::seconds(59));
    test::await(model->refresh(false));
    EXPECT_EQ(server.requests().size(), 2) << "within the minute an unforced refresh is skipped";
    test::await(model->refresh(true));
    EXPECT_EQ(server.requests().size(), 4) << "a forced refresh always runs";
}

TEST_F(CalendarToolbarModelTest, AForcedRefreshOvertakesOneUnderWayWhoseAnswerIsDropped)
{
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/calendar/connections",
                [gate](const auto &) { return Reply::json(200, {{"accounts", json::array()}}).heldBy(gate); });
    auto first = model->refresh(false);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    test::await(model->refresh(false));
    EXPECT_EQ(server.requests().size(), 1) << "an unforced refresh waits for the one under way";
    test::await(model->refresh(true));
    gate->release();
    test::await(std::move(first));
    EXPECT_EQ(model->accounts().size(), 1) << "the older, empty answer is not published";
    EXPECT_FALSE(model->isRefreshing());
}

TEST_F(CalendarToolbarModelTest, TheLoopRefreshesEveryMinuteUntilCancelled)
{
    ScopedCancellation loop;
    auto running = model->runAutoRefresh(loop.token());
    ASSERT_TRUE(test::waitUntil([&] { return clock.pendingSleeps() == 1; }));
    EXPECT_EQ(server.requests().size(), 2);
    clock.advance(std::chrono::seconds(60));
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() == 4 && clock.pendingSleeps() == 1; }));

    loop.token().cancel();
    test::await(std::move(running));
    clock.advance(std::chrono::seconds(120));
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requests().size(), 4);
}

} // namespace
} // namespace quendel
