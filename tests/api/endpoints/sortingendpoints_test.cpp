#include "api/endpoints/sortingendpoints.h"
#include "api/json/jsonparser.h"
#include "endpointtestsupport.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

// The three blocks differ so that a mix-up shows: sharing is true only under inherited, and the
// review mode is "never" only under defaults. The inherited review mode is the boolean false where
// the other blocks have a string, and the answer must decode all the same.
const nlohmann::json settingsReply = {
    {"is_organization", true},
    {"settings", {{"auto_sort_collections", true}, {"auto_sort_allow_sharing", false}, {"auto_sort_review_mode", "always"}}},
    {"defaults", {{"auto_sort_collections", false}, {"auto_sort_allow_sharing", false}, {"auto_sort_review_mode", "never"}}},
    {"inherited", {{"auto_sort_collections", false}, {"auto_sort_allow_sharing", true}, {"auto_sort_review_mode", false}}}};

class SortingEndpointsTest : public EndpointTest {};

TEST_F(SortingEndpointsTest, SettingsUpdateSendsAllThreeKeysWithNullForInherited)
{
    server.on("PATCH", "/v1/collection-sorting/settings", Reply::json(200, settingsReply));

    const SortingSettingsResponse response = await(updateSortingSettings(*client, SortingSettingsUpdate{}));

    // An update with nothing set still names all three keys, each with an explicit null. Leaving a
    // key out would make this comparison fail.
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"auto_sort_collections", nullptr},
                                                               {"auto_sort_allow_sharing", nullptr},
                                                               {"auto_sort_review_mode", nullptr}}));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
    EXPECT_TRUE(response.inherited.autoSortAllowSharing);
    EXPECT_EQ(response.defaults.autoSortReviewMode, QStringLiteral("never"));
}

TEST_F(SortingEndpointsTest, ResolutionIsPostedUnderTheProposal)
{
    server.on("POST", "/v1/collection-sorting/{id}/resolve", Reply::json(200, {{"status", "applied"}}));

    await(resolveSortingProposal(*client, QStringLiteral("p 1"),
                                 SortingResolution{QStringLiteral("apply"), {QStringLiteral("a"), QStringLiteral("b")}, 7}));

    // The id is percent-encoded as one path segment, so "p 1" becomes p%201.
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/v1/collection-sorting/p%201/resolve"));
    EXPECT_EQ(server.lastRequest().jsonBody(),
              (nlohmann::json{{"action", "apply"}, {"collection_uuids", {"a", "b"}}, {"base_collections_revision", 7}}));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));
}

TEST_F(SortingEndpointsTest, PendingProposalsDecodeStrictly)
{
    // The base revision inside a proposal is a number, here 3, whereas the revision of the whole
    // answer is a string, here "r9".
    const nlohmann::json proposal = {{"id", "p1"}, {"transcript_uuid", "t1"}, {"transcript_title", "Sync"},
                                     {"workspace_uuid", "team-1"}, {"base_collections_revision", 3},
                                     {"existing_collections", nlohmann::json::array()},
                                     {"proposed_collections", {{{"uuid", "c1"}, {"name", "Customers"}}}}};
    server.on("GET", "/v1/collection-sorting/pending",
              Reply::json(200, {{"proposals", {proposal}}, {"collection_revision", "r9"}}));

    const SortingPendingResponse pending = await(fetchPendingSorting(*client));
    ASSERT_EQ(pending.proposals.size(), 1);
    EXPECT_EQ(pending.proposals[0].proposedCollections[0].name, QStringLiteral("Customers"));
    EXPECT_EQ(pending.collectionRevision, QStringLiteral("r9"));

    // A numeric revision, or a proposal missing a field, fails the whole answer.
    EXPECT_THROW(decodeJson<SortingPendingResponse>(R"({"proposals":[],"collection_revision":9})"), DecodingError);
    // The copy differs from the accepted proposal by one missing key, and the body around it is
    // the same, so the failure can only come from the absent title.
    nlohmann::json broken = proposal;
    broken.erase("transcript_title");
    const nlohmann::json brokenBody = {{"proposals", {broken}}, {"collection_revision", "r9"}};
    EXPECT_THROW(decodeJson<SortingPendingResponse>(QByteArray::fromStdString(brokenBody.dump())), DecodingError);
}

} // namespace
