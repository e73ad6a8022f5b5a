#include "account/accountviewmodel.h"
#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "core/notificationhub.h"
#include "logcapture.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

const nlohmann::json userJson{{"email", "ada@example.invalid"}, {"first_name", "Ada"}, {"last_name", "Byron"}, {"uuid", "u-1"}};
const nlohmann::json usageJson{{"used", 3}, {"limit", 10}, {"ai_used", 1}, {"ai_limit", 5}};

class AccountViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        model = std::make_unique<AccountViewModel>(*client);
    }

    void answerEverything()
    {
        server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}));
        server.on("GET", "/v1/user", Reply::json(200, userJson));
        server.on("GET", "/v1/subscription", Reply::json(200, {{"plan", "pro"}, {"period_end", 1767225600}}));
        server.on("GET", "/v1/usage", Reply::json(200, usageJson));
    }

    int count(const QByteArray &path) const { return server.requests("GET", path).size(); }

    StandinServer server;
    FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<AccountViewModel> model;
    LogCapture log;
};

TEST_F(AccountViewModelTest, LoadsTheDetailsThenTheUsage)
{
    answerEverything();
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/usage", Reply::json(200, usageJson).heldBy(gate));

    auto loading = model->load();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // The details are in while the usage is still outstanding, and the load still runs.
    ASSERT_TRUE(waitUntil([&] { return model->subscription().has_value(); }));
    EXPECT_TRUE(model->isLoading());
    EXPECT_EQ(model->user()->displayName(), QStringLiteral("Ada Byron"));
    EXPECT_EQ(model->healthcheck()->result, QStringLiteral("ok"));
    EXPECT_EQ(model->subscription()->plan, QStringLiteral("pro"));
    EXPECT_FALSE(model->usage());
    gate->release();
    await(std::move(loading));

    EXPECT_FALSE(model->isLoading());
    ASSERT_TRUE(model->usage());
    EXPECT_EQ(model->usage()->used, 3);
    EXPECT_EQ(model->usage()->aiLimit, 5);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->usageErrorMessage());
}

TEST_F(AccountViewModelTest, ASecondLoadWhileOneRunsSendsNothing)
{
    answerEverything();
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}).heldBy(gate));

    auto first = model->load();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    auto second = model->load();
    await(std::move(second)); // returns at once although the first is held
    EXPECT_TRUE(model->isLoading());
    gate->release();
    await(std::move(first));

    EXPECT_EQ(count("/v1/healthcheck"), 1);
    EXPECT_EQ(count("/v1/user"), 1);
    EXPECT_EQ(count("/v1/subscription"), 1);
    EXPECT_EQ(count("/v1/usage"), 1);
}

TEST_F(AccountViewModelTest, AFailedDetailRequestKeepsEarlierValuesAndSkipsTheUsage)
{
    answerEverything();
    await(model->load());
    ASSERT_TRUE(model->user());

    // The next load: the user request fails; a held subscription shows the error text is cleared
    // when the load starts, before anything answers.
    server.on("GET", "/v1/user", Reply::json(500, {{"message", "broken"}}));
    await(model->load());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Unable to load account details."));
    EXPECT_EQ(model->user()->email, QStringLiteral("ada@example.invalid"));
    EXPECT_EQ(model->subscription()->plan, QStringLiteral("pro"));
    EXPECT_EQ(model->usage()->used, 3);
    EXPECT_EQ(count("/v1/usage"), 1);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[ERROR] [account] Failed to load account details: ")).size(), 1);

    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}).heldBy(gate));
    auto third = model->load();
    EXPECT_FALSE(model->errorMessage());
    gate->release();
    await(std::move(third));
}

TEST_F(AccountViewModelTest, AFailingHealthCheckOnTheFirstLoadLeavesNoUser)
{
    answerEverything();
    server.on("GET", "/v1/healthcheck", Reply::json(503, nlohmann::json::object()));

    await(model->load());

    EXPECT_FALSE(model->user());
    EXPECT_FALSE(model->subscription());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Unable to load account details."));
    EXPECT_EQ(count("/v1/usage"), 0);
}

TEST_F(AccountViewModelTest, AUsageFailureShowsUsageUnavailable)
{
    answerEverything();
    await(model->load());
    ASSERT_TRUE(model->usage());

    server.on("GET", "/v1/usage", Reply::json(500, nlohmann::json::object()));
    await(model->load());

    EXPECT_FALSE(model->usage());
    EXPECT_EQ(model->usageErrorMessage(), QStringLiteral("Usage unavailable"));
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->subscription()->plan, QStringLiteral("pro"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING] [account] Failed to load usage: ")).size(), 1);
}

TEST(AccountViewModelSavedProfile, NamesSavedInTheSettingsReachTheLoadedUserInPlace)
{
    StandinServer server;
    ASSERT_TRUE(server.listen());
    FakeTokenProvider tokens;
    APIClient client(tokens, server.serviceHosts());
    AccountViewModel model(client);
    const auto saved = [](const char *first, const char *last, const char *email) {
        NotificationHub::instance().post(Notifications::accountProfileDidChange,
                                         {{QStringLiteral("firstName"), QString::fromUtf8(first)},
                                          {QStringLiteral("lastName"), QString::fromUtf8(last)},
                                          {QStringLiteral("email"), QString::fromUtf8(email)}});
    };
    QSignalSpy changed(&model, &AccountViewModel::userChanged);

    // Before the account has loaded there is no user to rename.
    saved("Grace", "Hopper", "");
    EXPECT_FALSE(model.user());
    EXPECT_EQ(changed.size(), 0);

    server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}));
    server.on("GET", "/v1/user", Reply::json(200, userJson));
    server.on("GET", "/v1/subscription", Reply::json(200, {{"plan", "pro"}}));
    server.on("GET", "/v1/usage", Reply::json(200, usageJson));
    await(model.load());
    ASSERT_EQ(changed.size(), 1);

    struct Case {
        const char *first, *last, *email;
        const char *displayName, *emailAfter;
        int notices;
    };
    for (const Case &step : {Case{"Grace", "Byron", "", "Grace Byron", "ada@example.invalid", 1},
                             Case{"Grace", "Byron", "", "Grace Byron", "ada@example.invalid", 0}, // nothing new
                             Case{"", "", "grace@example.invalid", "grace@example.invalid", "grace@example.invalid", 1}}) {
        SCOPED_TRACE(step.displayName);
        changed.clear();
        saved(step.first, step.last, step.email);
        EXPECT_EQ(model.user()->displayName(), QString::fromUtf8(step.displayName));
        EXPECT_EQ(model.user()->email, QString::fromUtf8(step.emailAfter));
        EXPECT_EQ(changed.size(), step.notices);
    }
    EXPECT_EQ(model.user()->uuid, QStringLiteral("u-1")) << "the rest of the profile stays";
    EXPECT_EQ(server.requests("GET", "/v1/user").size(), 1) << "nothing is loaded again";
}

} // namespace
