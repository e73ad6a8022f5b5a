/*
 * Checks whose workspace the upload and report calls speak for, and what they send and read. The
 * context may have a workspace selected while a call names its own, and the tests vary the two
 * separately to show which one reaches the header or the query. Each test registers its routes
 * first, then compares the last recorded request after a call.
 */
#include "api/apierror.h"
#include "api/endpoints/uploadendpoints.h"
#include "endpointtestsupport.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class UploadEndpointsTest : public EndpointTest {};

TEST_F(UploadEndpointsTest, PartURLSpeaksForTheUploadsWorkspaceOnly)
{
    server.on("POST", "/v1/uploads/{id}/part-url", Reply::json(200, {{"url", "https://bucket.test/p1"}}));

    // A team workspace is selected, but the upload names none.
    const auto reply = await(createUploadPartURL(*client, QStringLiteral("u1"), 1, std::nullopt));
    EXPECT_EQ(reply.url, QUrl(QStringLiteral("https://bucket.test/p1")));
    // Keeps one recorded request for the checks that follow.
    RecordedRequest sent = server.lastRequest();
    EXPECT_EQ(sent.target, QByteArray("/v1/uploads/u1/part-url?part=1"));
    EXPECT_EQ(sent.body, QByteArray("{}"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    // The selected team-1 must not slip in here: an upload that names no workspace gets no header.
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);

    // Now the reverse: nothing is selected, and the upload's own workspace must still be sent.
    context.organization.reset();
    await(createUploadPartURL(*client, QStringLiteral("u1"), 2, QStringLiteral("W")));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("W"));
    // An empty name counts as no workspace, so no empty header goes out.
    await(createUploadPartURL(*client, QStringLiteral("u1"), 3, QStringLiteral("")));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
}

TEST_F(UploadEndpointsTest, ReportCallsNeverCarryAWorkspace)
{
    server.on("POST", "/v1/reports/{id}/part-url", Reply::json(200, {{"url", "https://bucket.test/r1"}}));
    server.on("POST", "/v1/reports/{id}/complete", Reply::json(200, nlohmann::json::object()));

    await(createReportPartURL(*client, QStringLiteral("r1"), 3));
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("part=3"));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);

    await(completeReportUpload(*client, QStringLiteral("r1"), {{1, QStringLiteral("e1")}, {2, QStringLiteral("e2")}}));
    EXPECT_EQ(server.lastRequest().jsonBody(),
              (nlohmann::json{{"parts", {{{"part", 1}, {"etag", "e1"}}, {{"part", 2}, {"etag", "e2"}}}}}));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    // An empty list must still be written as an array, not as null or a missing key.
    await(completeReportUpload(*client, QStringLiteral("r1"), {}));
    EXPECT_EQ(server.lastRequest().body, QByteArray(R"({"parts":[]})"));
}

TEST_F(UploadEndpointsTest, StatusNamesTheWorkspaceInTheQueryOnly)
{
    server.on("GET", "/v1/uploads/{id}/status", Reply::json(200, {{"processing_status", "done"}, {"transcript_uuid", "t1"}}));

    EXPECT_EQ(await(fetchUploadStatus(*client, QStringLiteral("u1"), std::nullopt)).transcriptUuid, QStringLiteral("t1"));
    EXPECT_EQ(server.lastRequest().target, QByteArray("/v1/uploads/u1/status"));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
    await(fetchUploadStatus(*client, QStringLiteral("u1"), QStringLiteral("W 1")));
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("workspace_uuid=W%201"));
    // Unlike the part address, the status call keeps an empty workspace and sends the bare key.
    // Only a missing one leaves the query out.
    await(fetchUploadStatus(*client, QStringLiteral("u1"), QStringLiteral("")));
    EXPECT_EQ(server.lastRequest().target, QByteArray("/v1/uploads/u1/status?workspace_uuid="));
    EXPECT_EQ(lastWorkspaceHeader(), std::nullopt);
}

TEST_F(UploadEndpointsTest, RetryNeedsAResultText)
{
    server.on("POST", "/v1/uploads/u1/retry", Reply::json(200, {{"result", "queued"}}));
    server.on("POST", "/v1/uploads/u2/retry", Reply::json(200, {{"ok", true}}));

    await(retryUpload(*client, QStringLiteral("u1")));
    EXPECT_EQ(server.lastRequest().body, QByteArray("{}"));
    // The retry takes no workspace argument and goes out under the selected one.
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    // The reply is valid JSON with status 200, yet without a "result" it does not count as a
    // successful retry.
    EXPECT_TRUE(errorAs<DecodingError>(failureOf(retryUpload(*client, QStringLiteral("u2")))));
}

} // namespace
