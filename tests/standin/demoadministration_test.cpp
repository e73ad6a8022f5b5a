// The demo's workspace administration answers as the service does where the application's forms
// change it: an organization created up to the membership limit, and the automation defaults and
// a member's overrides combined into the settings in effect.

#include "httpfetch.h"
#include "standinsignin.h"

#include "standin/demoadministration.h"
#include "standin/standinserver.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace quendel::test {
namespace {

using nlohmann::json;

// The workspace the automation tests put into their paths. No test creates it, so the installed
// routes must already know it.
constexpr char research[] = "b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c";

// A body that is not JSON leaves the document as a discarded value, while the status can still be
// checked.
struct Answer {
    int status = 0;
    json document;
};

class DemoAdministrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: signing in needs a listening server, and every later call sends the
        // token obtained here.
        ASSERT_TRUE(server.listen());
        standin::installAdministrationRoutes(server);
        token = signInAtStandin(server).toUtf8();
        ASSERT_FALSE(token.isEmpty());
    }

    // Takes the body as raw bytes, so that a test can also send something that is not valid JSON.
    Answer call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {})
    {
        const FetchResult result = fetch(network, method, encodedUrl(server.baseUrl(), path), body,
                                         {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token}});
        // The last argument turns exceptions off, so an unreadable answer fails an expectation
        // instead of ending the test with a throw.
        return {result.status, json::parse(result.body.toStdString(), nullptr, false)};
    }

    Answer call(const QByteArray &method, const QByteArray &path, const json &body)
    {
        return call(method, path, QByteArray::fromStdString(body.dump()));
    }

    // Reads the whole automation state in one answer: the defaults, the overrides, the effective
    // settings and which keys are inherited.
    json automation() { return call("GET", QByteArray("/v1/workspaces/") + research + "/member-overrides").document; }

    standin::StandinServer server;
    QNetworkAccessManager network;
    QByteArray token;
};

TEST_F(DemoAdministrationTest, CreatedOrganizationsAreListedUntilTheMembershipLimitRefusesTheNext)
{
    // The name holds letters and signs outside ASCII and an ampersand, so damage to the text on
    // the way in or out would show.
    const Answer created = call("POST", "/v1/workspaces", json{{"name", "Ørsted Lab — «R&D»"}, {"data_region", "eu"}});
    ASSERT_EQ(created.status, 201);
    const json workspace = created.document["workspace"];
    EXPECT_EQ(workspace["name"], "Ørsted Lab — «R&D»");
    EXPECT_EQ(workspace["data_region"], "eu");
    EXPECT_EQ(workspace["role"], "owner");

    const json list = call("GET", "/v1/workspaces").document;
    // The new organization is included in the three, and with it the limit is reached; the request
    // for a fourth is refused below.
    EXPECT_EQ(list["organization_membership_count"], 3);
    EXPECT_EQ(list["can_create_organization"], false);
    // Searched by uuid, so the test does not depend on the order of the list.
    const auto listed = std::find_if(list["workspaces"].begin(), list["workspaces"].end(),
                                     [&](const json &entry) { return entry["uuid"] == workspace["uuid"]; });
    ASSERT_NE(listed, list["workspaces"].end());
    EXPECT_EQ((*listed)["member_count"], 1);
    EXPECT_EQ((*listed)["type"], "organization");
    const QByteArray path = "/v1/workspaces/" + QByteArray::fromStdString(workspace["uuid"].get<std::string>());
    // Compared as a whole, so the answer to creating and the answer to reading must agree in every
    // field.
    EXPECT_EQ(call("GET", path).document["workspace"], workspace);
    EXPECT_EQ(call("GET", path + "/audit-events").document["events"][0]["event_type"], "workspace.organization.created");

    const Answer refused = call("POST", "/v1/workspaces", json{{"name", "Fourth"}, {"data_region", "us"}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.document["description"], "organization_membership_limit_reached");
}

TEST_F(DemoAdministrationTest, DefaultsAndOverridesCombineIntoTheEffectiveSettings)
{
    // Every key of the form, the strings long enough to live on the heap, so that a body freed
    // before it is read shows.
    const json defaults = {{"translation_language", "fr-language-with-a-name-long-enough-for-the-heap"},
                           {"auto_translate", true},
                           {"auto_summary", false},
                           {"auto_sort_collections", true},
                           {"auto_sort_allow_sharing", true},
                           {"auto_sort_review_mode", "always-with-a-name-long-enough-for-the-heap"}};
    const Answer saved = call("PATCH", QByteArray("/v1/workspaces/") + research + "/defaults", defaults);
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.document["defaults"], defaults);
    // Read again with a separate request, which shows that the defaults were stored and not merely
    // echoed.
    json state = automation();
    EXPECT_EQ(state["defaults"], defaults);
    // The demo's member already overrides the summary.
    json effective = defaults;
    effective["auto_summary"] = false;
    EXPECT_EQ(state["effective"], effective);

    // The overrides form sends null for what follows the organization.
    const json overrides = {{"translation_language", "de"},  {"auto_translate", false},
                            {"auto_summary", nullptr},       {"auto_sort_collections", nullptr},
                            {"auto_sort_allow_sharing", nullptr}, {"auto_sort_review_mode", "never"}};
    ASSERT_EQ(call("PATCH", QByteArray("/v1/workspaces/") + research + "/member-overrides", overrides).status, 200);
    state = automation();
    EXPECT_EQ(state["overrides"], overrides);
    // Starts again from the defaults and replaces just the three keys whose override is not null.
    // The false for auto_translate is an override like any other and beats the default of true.
    effective = defaults;
    effective["translation_language"] = "de";
    effective["auto_translate"] = false;
    effective["auto_sort_review_mode"] = "never";
    EXPECT_EQ(state["effective"], effective);
    // A key is inherited exactly where its override is null: auto_summary was sent as null and
    // gives true, auto_translate was sent as false and gives false.
    EXPECT_EQ(state["inherited"], (json{{"translation_language", false}, {"auto_translate", false}, {"auto_summary", true},
                                        {"auto_sort_collections", true}, {"auto_sort_allow_sharing", true},
                                        {"auto_sort_review_mode", false}}));

    // Removes the overrides as a whole, so each key falls back to the defaults saved above, which
    // must survive the removal.
    ASSERT_EQ(call("DELETE", QByteArray("/v1/workspaces/") + research + "/member-overrides", QByteArray("{}")).status, 200);
    EXPECT_EQ(automation()["effective"], defaults);
}

TEST_F(DemoAdministrationTest, AnAutomationBodyThatIsNoObjectIsRefusedAndChangesNothing)
{
    // The complete state is kept for comparison, so a refused body that still altered any part of
    // it would be noticed.
    const json before = automation();
    for (const char *endpoint : {"/defaults", "/member-overrides"}) {
        // Two bodies are valid JSON of the wrong kind and one is no JSON at all; both endpoints
        // must refuse all three.
        for (const QByteArray &body : {QByteArray("[1, 2]"), QByteArray("null"), QByteArray("not json")}) {
            EXPECT_EQ(call("PATCH", QByteArray("/v1/workspaces/") + research + endpoint, body).status, 400)
                << endpoint << " " << body.constData();
        }
    }
    EXPECT_EQ(automation(), before);
}

} // namespace
} // namespace quendel::test
