#include "api/apierror.h"
#include "api/endpoints/billingendpoints.h"
#include "endpointtestsupport.h"
#include "standin/demoroutes.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class BillingEndpointsTest : public EndpointTest {};

TEST_F(BillingEndpointsTest, PlansSpeakForTheSelectedTeamOnly)
{
    server.on("GET", "/v1/billing/plans", fixtureReply(QStringLiteral("billing_plans.json")));

    const BillingSnapshot snapshot = await(fetchBillingPlans(*client));
    EXPECT_EQ(server.lastRequest().target, QByteArray("/v1/billing/plans"));
    EXPECT_EQ(server.lastRequest().body, QByteArray());
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    EXPECT_EQ(snapshot.plans.size(), 3);
    EXPECT_EQ(snapshot.usage.plan, QStringLiteral("pro"));
    EXPECT_EQ(snapshot.plans[1].prices.value(QStringLiteral("USD")).value(QStringLiteral("year")), 14400);

    context.organization.reset();
    await(fetchBillingPlans(*client));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
}

TEST_F(BillingEndpointsTest, AForbiddenTeamFallsBackToPersonal)
{
    server.on("GET", "/v1/billing/plans", Reply::json(403, {{"message", "Not a member"}}));

    const auto error = errorAs<APIError>(failureOf(fetchBillingPlans(*client)));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 403);
    EXPECT_EQ(context.organization, std::nullopt);
    EXPECT_EQ(log.linesContaining(QStringLiteral("API /billing/plans failed with status 403. Body: <account administration>")).size(), 1);
}

} // namespace
