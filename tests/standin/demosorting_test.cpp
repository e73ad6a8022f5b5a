// The demo's collections and automatic sorting answer as the service does: collections kept per
// workspace, a proposal waiting once its transcript is in, its resolution filing the transcript
// and raising the revision (409 for a stale one), and the settings with organization defaults.

#include "httpfetch.h"

#include "standin/democollections.h"
#include "standin/demosorting.h"
#include "standin/standinserver.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using json = nlohmann::json;
using quendel::test::encodedUrl;
using quendel::test::fetch;

namespace {

// Sent in the X-Workspace-UUID header to act in the team workspace. A request without that header
// acts in the personal one.
constexpr char team[] = "b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c";

// Holds the answer already parsed; a body that is not JSON becomes a discarded value and raises no
// exception.
struct Answer {
    int status = 0;
    json document;
};

// Collections and sorting work on one library, and sorting also uses the collections object, so a
// resolved proposal can be seen from every side. Tests choose the workspace per request, and the
// fixture keeps no current one.
class DemoSortingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const json customers = {{"uuid", "c-customers"}, {"name", "Customers"}};
        // The available_after time keeps t-later from counting as arrived during the test, while
        // t-1 has no such field and is there from the start.
        const json rows = json::array({
            {{"id", 2}, {"uuid", "t-later"}, {"headline", "Later"}, {"collections", json::array()},
             {"available_after", 4102444800.0}},
            {{"id", 1}, {"uuid", "t-1"}, {"headline", "Weekly sync"}, {"collections", json::array()}},
        });
        library = std::make_shared<DemoLibrary>(rows, json::array({customers}), 20, QByteArray("OggS"));
        collections = std::make_shared<DemoCollections>(library);
        sorting = std::make_shared<DemoSorting>(library, collections);
        // Both transcripts get the same proposal, with the ids p-t-1 and p-t-later, so only the
        // availability of the transcript can decide which one is pending. The empty first argument
        // files them under the personal workspace.
        for (const char *transcript : {"t-1", "t-later"})
            sorting->propose("", {{"id", std::string("p-") + transcript},
                                  {"transcript_uuid", transcript},
                                  {"transcript_title", "Weekly sync"},
                                  {"existing_collections", json::array()},
                                  {"proposed_collections", json::array({{{"uuid", "c-customers"}, {"name", "Customers"}}})}});
        installLibraryRoutes(server, library);
        installCollectionRoutes(server, collections);
        installSortingRoutes(server, sorting);
        ASSERT_TRUE(server.listen());
    }

    Answer call(const QByteArray &method, const QByteArray &path, const json &body = nullptr, const char *workspace = nullptr)
    {
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        // The header is left out entirely for the personal workspace, not sent empty.
        if (workspace)
            headers.append(qMakePair(QByteArray("X-Workspace-UUID"), QByteArray(workspace)));
        const auto result = fetch(network, method, encodedUrl(server.baseUrl(), path),
                                  body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()), headers);
        return {result.status, json::parse(result.body.toStdString(), nullptr, false)};
    }

    // Keeps the order of the answer, so the tests also check where a new collection is placed.
    QStringList names(const char *workspace = nullptr)
    {
        QStringList result;
        for (const json &collection : call("GET", "/v1/collections", nullptr, workspace).document.value("collections", json::array()))
            result << QString::fromStdString(collection.value("name", ""));
        return result;
    }

    StandinServer server;
    QNetworkAccessManager network;
    std::shared_ptr<DemoLibrary> library;
    std::shared_ptr<DemoCollections> collections;
    std::shared_ptr<DemoSorting> sorting;
};

TEST_F(DemoSortingTest, CollectionsAreKeptPerWorkspaceAndEditedOnTheWebApplicationsAPI)
{
    const Answer created = call("POST", "/api/collections", {{"name", "Plans"}, {"icon", "fa-rocket"}, {"color", "rose"}});
    ASSERT_EQ(created.status, 200);
    // The new collection goes to the end of the personal list, and the team's list, which has its
    // own two, does not gain it.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Customers"), QStringLiteral("Plans")}));
    EXPECT_EQ(names(team), (QStringList{QStringLiteral("Planning"), QStringLiteral("Board meetings")}));

    const std::string uuid = created.document["collection"].value("uuid", "");
    const Answer edited =
        call("PATCH", QByteArray("/api/collections/") + uuid.c_str(), {{"name", "Launch"}, {"icon", "fa-flag"}, {"color", "teal"}});
    ASSERT_EQ(edited.status, 200);
    // The answer to an edit carries the whole list, in which the edited collection keeps its
    // place: index 1, after Customers.
    EXPECT_EQ(edited.document["collections"][1].value("color", ""), "teal");
    EXPECT_EQ(names().last(), QStringLiteral("Launch"));
    EXPECT_EQ(call("PATCH", "/api/collections/nowhere", {{"name", "X"}, {"icon", "fa-flag"}, {"color", "teal"}}).status, 404);
    // This collection exists in the team but may not be edited there, so the answer is 403, unlike
    // the 404 for an unknown one above.
    EXPECT_EQ(call("PATCH", "/api/collections/demo-team-collection-board", {{"name", "X"}, {"icon", "fa-flag"}, {"color", "teal"}}, team)
                  .status,
              403);
}

TEST_F(DemoSortingTest, AnAppliedProposalFilesTheTranscriptRaisesTheRevisionAndAStaleOneIsRefused)
{
    const Answer pending = call("GET", "/v1/collection-sorting/pending");
    ASSERT_EQ(pending.status, 200);
    // Fatal on a wrong count, because the next line takes the first proposal.
    ASSERT_EQ(pending.document["proposals"].size(), 1u) << "the transcript still to come has no proposal yet";
    const json proposal = pending.document["proposals"][0];
    const std::string revision = pending.document.value("collection_revision", "");
    // The proposal states the revision it was made against, and a resolution has to send the same
    // number back.
    const qint64 base = proposal.value("base_collections_revision", qint64(0));

    // One below the current revision counts as stale. This runs before the valid request, which
    // then shows that the refusal left the proposal waiting and the revision unchanged.
    EXPECT_EQ(call("POST", "/v1/collection-sorting/p-t-1/resolve",
                   {{"action", "apply"}, {"collection_uuids", {"c-customers"}}, {"base_collections_revision", base - 1}})
                  .status,
              409);
    const Answer applied = call("POST", "/v1/collection-sorting/p-t-1/resolve",
                                {{"action", "apply"}, {"collection_uuids", {"c-customers"}}, {"base_collections_revision", base}});
    ASSERT_EQ(applied.status, 200);
    // Read from the library itself, so it proves the transcript was filed and not merely that the
    // request was answered.
    EXPECT_EQ(library->detail("t-1")->value("collections", json::array()).size(), 1u);
    const Answer after = call("GET", "/v1/collection-sorting/pending");
    EXPECT_TRUE(after.document["proposals"].empty());
    // The revision is an opaque text here: it has to differ from the earlier one, and nothing is
    // assumed about its order.
    EXPECT_NE(after.document.value("collection_revision", ""), revision);
}

TEST_F(DemoSortingTest, SettingsFollowTheOrganizationDefaultsOnlyInTheTeam)
{
    // The fallbacks in this test are the opposite of what is expected, so a missing field fails.
    EXPECT_FALSE(call("GET", "/v1/collection-sorting/settings").document.value("is_organization", true));
    const Answer teamSettings = call("GET", "/v1/collection-sorting/settings", nullptr, team);
    EXPECT_TRUE(teamSettings.document.value("is_organization", false));
    // The inherited object holds a flag for each setting, not its value: the review mode is a text
    // under settings but true or false here.
    EXPECT_TRUE(teamSettings.document["inherited"].value("auto_sort_review_mode", false));

    // Null hands a setting back to the organization default, so sharing stays inherited, while an
    // explicit false counts as the team's own choice and clears the flag.
    const Answer changed = call("PATCH", "/v1/collection-sorting/settings",
                                {{"auto_sort_collections", false}, {"auto_sort_allow_sharing", nullptr}, {"auto_sort_review_mode", "always"}},
                                team);
    ASSERT_EQ(changed.status, 200);
    EXPECT_FALSE(changed.document["settings"].value("auto_sort_collections", true));
    EXPECT_FALSE(changed.document["inherited"].value("auto_sort_collections", true));
    EXPECT_TRUE(changed.document["inherited"].value("auto_sort_allow_sharing", false));
    // Read again in a new request, to show that the change was stored and not just echoed in the
    // answer.
    EXPECT_EQ(call("GET", "/v1/collection-sorting/settings", nullptr, team).document["settings"].value("auto_sort_review_mode", ""),
              "always");
    EXPECT_EQ(call("GET", "/v1/collection-sorting/settings").document["settings"].value("auto_sort_review_mode", ""),
              "manual_only") << "the personal workspace keeps its own";
    // Differs from the accepted change in two ways: it names only one of the three settings, and
    // it goes to the personal workspace.
    EXPECT_EQ(call("PATCH", "/v1/collection-sorting/settings", {{"auto_sort_collections", true}}).status, 400);
}

} // namespace
