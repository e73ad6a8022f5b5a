#include "api/endpoints/collectionendpoints.h"
#include "endpointtestsupport.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class CollectionEndpointsTest : public EndpointTest {};

TEST_F(CollectionEndpointsTest, CreateGoesToTheAppAPIAndKeepsItOnRetry)
{
    server.on("POST", "/api/collections", Reply::json(200, {{"code", 200}, {"collection_uuid", "c1"}}));
    // The one-time answer is served before the standing one: the first POST gets 401, the token is
    // refreshed once, and the repeat gets c1.
    server.once("POST", "/api/collections", Reply::json(401, {}));

    EXPECT_EQ(await(createCollection(*client, QStringLiteral("Work"), std::nullopt, std::nullopt)).collectionUUID,
              QStringLiteral("c1"));

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].rawPath, QByteArray("/api/collections"));
    // The two absent options are left out of the body, not sent as null.
    EXPECT_EQ(sent[1].jsonBody(), (nlohmann::json{{"name", "Work"}}));
    EXPECT_EQ(sent[1].header("X-Workspace-UUID"), QByteArray("team-1"));
    EXPECT_EQ(tokens.refreshes, 1);
}

TEST_F(CollectionEndpointsTest, ReplaceWithoutCollectionSendsTheOperationAlone)
{
    server.on("POST", "/api/transcript/{id}/collections", Reply::json(200, {{"code", 200}}));
    await(updateTranscriptCollection(*client, QStringLiteral("t1"), std::nullopt, QStringLiteral("replace")));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"operation", "replace"}}));
    await(updateTranscriptCollection(*client, QStringLiteral("t1"), QStringLiteral("c1"), QStringLiteral("add")));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"collection_uuid", "c1"}, {"operation", "add"}}));
}

TEST_F(CollectionEndpointsTest, ListIsOnTheAPIBase)
{
    server.on("GET", "/v1/collections", Reply::json(200, {{"collections", nlohmann::json::array()}}));
    await(fetchCollections(*client));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
}

} // namespace
