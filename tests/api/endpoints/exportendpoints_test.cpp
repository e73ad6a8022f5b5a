#include "api/apierror.h"
#include "api/endpoints/exportendpoints.h"
#include "endpointtestsupport.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class ExportEndpointsTest : public EndpointTest {
protected:
    // The slash in the id shows where escaping happens: t/1 becomes t%2F1 in a request path but
    // stays t/1 inside a JSON body.
    const ExportSubmission submission{QStringLiteral("macos"), QStringLiteral("t/1"), TranscriptExportDestination::Pdf,
                                      QStringLiteral("summary"), QStringLiteral("en"), QStringLiteral("r1")};
};

TEST_F(ExportEndpointsTest, AFailedJobIsAResultWithoutFailureLineOrWorkspaceReaction)
{
    for (int status : {500, 403, 200}) {
        server.on("GET", "/v1/job/{id}", Reply::json(status, {{"status", "failed"}, {"description", "Quota"}}));
        const ExportResult result = await(fetchExportJob(*client, QStringLiteral("j1")));
        EXPECT_EQ(result.description, QStringLiteral("Quota")) << status;
    }
    // The next test finds this same wording, followed by the status, for a job poll that does
    // fail, so an empty list here means that no such line was logged.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("API /job/j1 failed")).isEmpty());
    EXPECT_TRUE(context.reportedFailures.isEmpty());
    EXPECT_EQ(context.organization, QStringLiteral("team-1"));
}

TEST_F(ExportEndpointsTest, OtherJobFailuresAreErrorsThatRevalidate)
{
    // Unlike the answers in the test above, this one has status 404 and a capital F in "Failed",
    // and it ends as an error.
    server.on("GET", "/v1/job/{id}", Reply::json(404, {{"status", "Failed"}}));

    const auto error = errorAs<APIError>(failureOf(fetchExportJob(*client, QStringLiteral("j1"))));

    // Must stop the test when the failure is missing or of another type, because error is
    // dereferenced next.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 404);
    EXPECT_EQ(context.revalidations, 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("API /job/j1 failed with status 404")).size(), 1);
}

TEST_F(ExportEndpointsTest, ASetupStateSaysFailedIsStillAnError)
{
    server.on("GET", "/v1/export/setup-sessions/{id}", Reply::json(500, {{"id", "s1"}, {"status", "failed"}}));
    EXPECT_TRUE(errorAs<APIError>(failureOf(fetchExportSetupSession(*client, QStringLiteral("s1")))));
}

TEST_F(ExportEndpointsTest, DirectExportSendsTheFileSubmissionOnly)
{
    server.on("POST", "/v1/transcript/{id}/export", Reply::json(201, {{"job_id", "j9"}}));

    EXPECT_EQ(await(createTranscriptExport(*client, submission)).jobId, QStringLiteral("j9"));

    const RecordedRequest sent = server.lastRequest();
    EXPECT_EQ(sent.rawPath, QByteArray("/v1/transcript/t%2F1/export"));
    // The transcript id is already in the path, so the body carries neither it nor the client
    // name.
    EXPECT_EQ(sent.jsonBody(), (nlohmann::json{{"destination", "pdf"}, {"content_type", "summary"}, {"language", "en"},
                                               {"request_id", "r1"}}));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
}

TEST_F(ExportEndpointsTest, SetupSessionSendsTheWholeSubmissionAndLaunchSendsEmptyObject)
{
    server.on("POST", "/v1/export/setup-sessions",
              Reply::json(200, {{"id", "s1"}, {"status", "pending"}, {"setup_url", "https://docs.test/setup"}}));
    // This answer has no setup_url and still has to decode, so the address is optional in the
    // returned state.
    server.on("POST", "/v1/export/setup-sessions/{id}/launch", Reply::json(200, {{"id", "s1"}, {"status", "launched"}}));

    const ExportSetupState state = await(createExportSetupSession(*client, submission));
    EXPECT_EQ(state.setupUrl, QUrl(QStringLiteral("https://docs.test/setup")));
    EXPECT_EQ(server.lastRequest().jsonBody(),
              (nlohmann::json{{"client", "macos"}, {"transcript_uuid", "t/1"}, {"destination", "pdf"},
                              {"content_type", "summary"}, {"language", "en"}, {"request_id", "r1"}}));

    EXPECT_EQ(await(launchExportSetupSession(*client, QStringLiteral("s1"))).status, QStringLiteral("launched"));
    EXPECT_EQ(server.lastRequest().body, QByteArray("{}"));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));

    // The client consults the context for each request: clearing the organization on the same
    // client removes the header from the next launch.
    context.organization.reset();
    await(launchExportSetupSession(*client, QStringLiteral("s1")));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
}

TEST_F(ExportEndpointsTest, ConnectionsDecode)
{
    // The extra pair of braces around the connection makes a JSON array with one object in it,
    // which is why the decoded list has size 1.
    server.on("GET", "/v1/export/connections",
              Reply::json(200, {{"connections", {{{"provider", "notion"}, {"connected", true}, {"target_name", "Team"}}}}}));
    const ExportConnections connections = await(fetchExportConnections(*client));
    ASSERT_EQ(connections.connections.size(), 1);
    EXPECT_EQ(connections.connections[0].targetName, QStringLiteral("Team"));
}

} // namespace
