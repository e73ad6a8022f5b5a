#include "api/apierror.h"
#include "api/endpoints/accountendpoints.h"
#include "endpointtestsupport.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class AccountEndpointsTest : public EndpointTest {};

TEST_F(AccountEndpointsTest, BillingLinkChoosesCheckoutOrPortal)
{
    server.on("POST", "/v1/billing/portal", Reply::json(200, {{"url", "https://billing.test/p"}}));
    server.on("POST", "/v1/billing/checkout", Reply::json(200, {{"url", "https://billing.test/c"}}));

    EXPECT_EQ(await(createBillingLink(*client, std::nullopt, QStringLiteral("USD"), QStringLiteral("month"))).url,
              QUrl(QStringLiteral("https://billing.test/p")));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"currency", "USD"}, {"interval", "month"}}));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));

    await(createBillingLink(*client, QStringLiteral(""), QStringLiteral("EUR"), QStringLiteral("year")));
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/v1/billing/checkout"));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"currency", "EUR"}, {"interval", "year"}, {"plan", ""}}));
    EXPECT_EQ(log.linesContaining(QStringLiteral("POST /billing/checkout headers=")).filter(QStringLiteral("body=<account administration>")).size(), 1);
}

TEST_F(AccountEndpointsTest, AccountAndSettingsCallsNeverCarryAWorkspace)
{
    server.on("GET", "/v1/user", Reply::json(200, {{"email", "a@b.test"}}));
    server.on("GET", "/v1/subscription", Reply::json(200, {{"plan", "pro"}}));
    server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}));
    server.on("POST", "/v1/settings", Reply::json(400, {{"message", "nope"}}));
    server.on("POST", "/v1/settings/oauth/unlink", Reply::json(400, {{"message", "nope"}}));

    EXPECT_EQ(await(fetchUser(*client)).email, QStringLiteral("a@b.test"));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    EXPECT_EQ(await(fetchSubscription(*client)).plan, QStringLiteral("pro"));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    EXPECT_EQ(await(fetchHealthcheck(*client)).result, QStringLiteral("ok"));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);

    EXPECT_TRUE(errorAs<APIError>(failureOf(updateSettings(*client, SettingsUpdateRequest{}))));
    EXPECT_EQ(server.lastRequest().body, QByteArray("{}"));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    EXPECT_TRUE(errorAs<APIError>(failureOf(unlinkOAuthProvider(*client, SettingsOAuthProvider::Apple))));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"provider", "apple"}}));
    EXPECT_TRUE(context.reportedFailures.isEmpty());
}

} // namespace
