// The export job poll after a refused token: the refresh and the repeat come before a failed job
// is handed back, and the repeat's own answer is judged by the same rule.

#include "api/apierror.h"
#include "api/endpoints/exportendpoints.h"
#include "endpointtestsupport.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class ExportJobPollTest : public EndpointTest {};

TEST_F(ExportJobPollTest, A401IsRefreshedBeforeAFailedJobIsReturned)
{
    server.on("GET", "/v1/job/{id}", Reply::json(500, {{"status", "failed"}, {"description", "connection_required"}}));
    // The first answer says "failed" too: it must still lead to the refresh, not be the result.
    server.once("GET", "/v1/job/{id}", Reply::json(401, {{"status", "failed"}, {"description", "stale token"}}));

    const ExportResult result = await(fetchExportJob(*client, QStringLiteral("j1")));

    EXPECT_EQ(result.description, QStringLiteral("connection_required"));
    EXPECT_EQ(tokens.refreshes, 1);
    const QList<RecordedRequest> polls = server.requests("GET", "/v1/job/j1");
    ASSERT_EQ(polls.size(), 2);
    EXPECT_EQ(polls[0].header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(polls[1].header("Authorization"), QByteArray("Bearer token-2"));
    EXPECT_EQ(polls[1].header("X-Workspace-UUID"), QByteArray("team-1"));
    EXPECT_TRUE(log.linesContaining(QStringLiteral("failed with status")).isEmpty());
    EXPECT_TRUE(context.reportedFailures.isEmpty());
}

TEST_F(ExportJobPollTest, ASecond401WithoutAFailedJobIsAnError)
{
    server.on("GET", "/v1/job/{id}", Reply::json(401, {{"error", "unauthorized"}}));

    const auto error = errorAs<APIError>(failureOf(fetchExportJob(*client, QStringLiteral("j1"))));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(tokens.refreshes, 1);
    EXPECT_EQ(server.requestCount(), 2);
}

} // namespace
