#include "api/apierror.h"
#include "api/endpoints/billingacknowledgement.h"
#include "api/endpoints/billingendpoints.h"
#include "api/endpoints/billinglink.h"
#include "api/json/jsonparser.h"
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

TEST(BillingReplies, LinksNeedAnAddressAndAcknowledgementsAResult)
{
    const auto decodes = [](auto decode, const char *body) {
        try {
            decode(QByteArray(body));
            return true;
        } catch (const DecodingError &) {
            return false;
        }
    };
    const auto link = [](const QByteArray &body) { return decodeJson<BillingLink>(body); };
    const auto acknowledgement = [](const QByteArray &body) { return decodeJson<BillingAcknowledgement>(body); };
    EXPECT_TRUE(decodes(link, R"({"url":"https://checkout.example.com/s/1"})"));
    EXPECT_FALSE(decodes(link, R"({"url":"not an address at all"})"));
    EXPECT_FALSE(decodes(link, R"({"url":42})"));
    EXPECT_FALSE(decodes(acknowledgement, "{}"));
    EXPECT_TRUE(decodes(acknowledgement, R"({"result":"anything"})"));
}

} // namespace
