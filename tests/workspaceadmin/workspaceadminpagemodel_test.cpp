/*
 * Drives WorkspaceAdminPageModel against a scripted server and checks both ends: the requests that
 * went out, and the data, flags and error text the model publishes. A test builds a model on the
 * fixture's client and store, awaits load() or submit(), then reads the recorded requests, so
 * clearRequests() has to come before the step being measured. Routes set with on() keep answering,
 * while once() serves a single request. Where a state in the middle of a request matters, a gate
 * holds the reply until the test has looked at it.
 */
#include "adminfixture.h"

#include "workspaceadmin/workspaceadminerror.h"
#include "workspaceadmin/workspaceadminpagemodel.h"

#include "api/apierror.h"
#include "standin/gate.h"
#include "taskfailure.h"

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

class PageModelTest : public AdminFixture {
protected:
    // The caller owns the model, but the client and store belong to the fixture and are shared, so
    // a store refresh made by a test is also seen by a load in progress.
    std::unique_ptr<WorkspaceAdminPageModel> model(WorkspaceAdminPage page, const QString &workspace = researchUuid)
    {
        return std::make_unique<WorkspaceAdminPageModel>(workspace, page, *client, *store);
    }

    // Builds the path as the server sees it, with "/v1/" in front. Action paths leave that prefix
    // out, so the two forms cannot be swapped.
    QString path(const QString &rest) const { return QStringLiteral("/v1/workspaces/") + researchUuid + rest; }

    // Takes a path relative to the API root, such as "workspaces/…", without a leading slash. The
    // personal and destinationChanges flags keep their defaults; tests that need them set them on
    // the result.
    WorkspaceAdminAction action(const char *method, const QString &apiPath)
    {
        WorkspaceAdminAction result;
        result.title = QStringLiteral("Test");
        result.method = method;
        result.path = apiPath;
        return result;
    }
};

// Tells the model's own errors from all others: a WorkspaceAdminError gives its case, anything
// else gives nullopt. The pointer must hold an exception, since std::rethrow_exception does not
// accept a null one.
std::optional<WorkspaceAdminError::Case> adminCase(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const WorkspaceAdminError &adminError) {
        return adminError.errorCase();
    } catch (...) {
        return std::nullopt;
    }
}

QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace

TEST_F(PageModelTest, EachPageLoadsItsRequestsInOrderWithTheWorkspaceHeader)
{
    // Each page in the table asks for the workspace itself first, so this line opens every
    // expected list.
    const QString w = QStringLiteral("GET /v1/workspaces/") + researchUuid;
    struct Case {
        WorkspaceAdminPage page;
        QString workspace;
        QStringList lines;
        QStringList keys;
    };
    // The two People rows differ by role: in the second workspace the user is a plain member, so
    // invitations are neither requested nor published. The settings, subscription and usage paths
    // name no workspace, which leaves the header checked below as the only thing that says which
    // one is meant.
    const Case cases[] = {
        {WorkspaceAdminPage::General, researchUuid, {w, w + QStringLiteral("/members")}, strings({"members", "workspace"})},
        {WorkspaceAdminPage::People, researchUuid,
         {w, w + QStringLiteral("/members"), w + QStringLiteral("/invitations")}, strings({"invitations", "members", "workspace"})},
        {WorkspaceAdminPage::People, haldenUuid,
         {QStringLiteral("GET /v1/workspaces/") + haldenUuid, QStringLiteral("GET /v1/workspaces/") + haldenUuid + QStringLiteral("/members")},
         strings({"members", "workspace"})},
        {WorkspaceAdminPage::Trash, researchUuid, {w, w + QStringLiteral("/trash?limit=100")}, strings({"trash", "workspace"})},
        {WorkspaceAdminPage::Domains, researchUuid, {w, w + QStringLiteral("/domains")}, strings({"domains", "workspace"})},
        {WorkspaceAdminPage::Audit, researchUuid, {w, w + QStringLiteral("/members"), w + QStringLiteral("/audit-events?limit=50")},
         strings({"audit", "members", "workspace"})},
        {WorkspaceAdminPage::Automation, researchUuid, {w, w + QStringLiteral("/member-overrides"), QStringLiteral("GET /v1/settings")},
         strings({"automation", "languages", "workspace"})},
        {WorkspaceAdminPage::Billing, researchUuid, {w, QStringLiteral("GET /v1/subscription"), QStringLiteral("GET /v1/usage")},
         strings({"subscription", "usage", "workspace"})},
    };
    for (const Case &c : cases) {
        // Without this, the lines compared below would still include the requests of the previous
        // case.
        server.clearRequests();
        auto page = model(c.page, c.workspace);
        await(page->load());
        EXPECT_EQ(requestLines(), c.lines) << workspaceadminpage::rawValue(c.page).toStdString();
        // The keys come in alphabetical order, not in load order: "workspace" is fetched first but
        // listed last.
        EXPECT_EQ(page->data().keys(), c.keys) << workspaceadminpage::rawValue(c.page).toStdString();
        for (const auto &request : server.requests())
            EXPECT_EQ(request.header("X-Workspace-UUID"), c.workspace.toUtf8());
        EXPECT_FALSE(page->error()) << page->errorText().toStdString();
        EXPECT_FALSE(page->loading());
    }
}

TEST_F(PageModelTest, AManagerOnlyPageForAMemberStopsAfterTheWorkspaceWithTheUnavailableText)
{
    auto trash = model(WorkspaceAdminPage::Trash, haldenUuid);
    await(trash->load());
    // The trash is never asked for: the member role is enough to end the load after the first
    // reply.
    EXPECT_EQ(requestLines(), QStringList{QStringLiteral("GET /v1/workspaces/") + haldenUuid});
    // The workspace that was already read stays published next to the error text, so the page can
    // still show what it belongs to.
    EXPECT_EQ(trash->data().keys(), QStringList{QStringLiteral("workspace")});
    EXPECT_EQ(trash->errorText(), WorkspaceAdminError::unavailable().text());
    EXPECT_EQ(trash->role(), QStringLiteral("member"));
}

TEST_F(PageModelTest, AuditFiltersAndCursorGoOutInOrderAndAChangedFilterStartsAFreshPage)
{
    auto audit = model(WorkspaceAdminPage::Audit);
    await(audit->load());
    // Queries the server anew on each call, so last() is the request made by the latest load.
    const auto audits = [&] { return server.requests("GET", path(QStringLiteral("/audit-events")).toUtf8()); };
    ASSERT_EQ(audits().size(), 1);
    EXPECT_EQ(audits().last().rawQuery, QByteArray("limit=50"));
    // The demo's first cursor is a number beyond a locale's grouping: it goes out as sent.
    EXPECT_EQ(audit->value(QStringLiteral("audit")).lookup(QStringLiteral("next_cursor")).kind(), WorkspaceAdminJSON::Kind::Number);
    const QString cursor = audit->value(QStringLiteral("audit")).lookup(QStringLiteral("next_cursor")).wireText();
    // Thirteen plain digits; grouped by thousands, the same number would carry four separators and
    // be 17 characters long.
    EXPECT_EQ(cursor.size(), 13);

    // Passing true asks for older events: the stored cursor goes out and the new page of 50 is
    // added to the 50 already held.
    await(audit->load(true));
    EXPECT_EQ(audits().last().rawQuery, QByteArray("limit=50&cursor=") + cursor.toUtf8());
    EXPECT_EQ(audit->value(QStringLiteral("audit")).lookup(QStringLiteral("events")).elements().size(), 100u);

    audit->setEventFilter(QStringLiteral("workspace.member.joined"));
    audit->setActorFilter(QStringLiteral("0f0e0d0c-1111-4222-8333-444455556666"));
    audit->setTargetFilter(QStringLiteral("user"));
    // Although older events are requested, no cursor goes out, because the one held was issued for
    // the unfiltered list. The filters follow the limit in a fixed order: event type, actor,
    // target.
    await(audit->load(true));
    EXPECT_EQ(audits().last().rawQuery,
              QByteArray("limit=50&event_type=workspace.member.joined&actor_user_uuid=0f0e0d0c-1111-4222-8333-444455556666&target_type=user"));
    const auto fresh = audit->value(QStringLiteral("audit")).lookup(QStringLiteral("events")).elements();
    // Appending would have left at least the 100 events held before, so a count of 50 or less
    // shows the list was replaced. The filter may match fewer, hence no exact number.
    EXPECT_LE(fresh.size(), 50u);
    for (const auto &event : fresh)
        EXPECT_EQ(event.lookup(QStringLiteral("event_type")).displayText(), QStringLiteral("workspace.member.joined"));

    // With the same filters, "older" appends after the filtered page's cursor.
    server.once("GET", path(QStringLiteral("/audit-events")).toUtf8(),
                Reply::json(200, {{"events", nlohmann::json::array({{{"event_uuid", "old-1"}}})}, {"next_cursor", nullptr}}));
    // Counted right before the load because the number of matching events depends on the fixture's
    // data.
    const auto before = audit->value(QStringLiteral("audit")).lookup(QStringLiteral("events")).elements().size();
    await(audit->load(true));
    // Only the beginning is compared, since the cursor's value comes from the previous reply; the
    // check does fix its place after the filters.
    EXPECT_TRUE(audits().last().rawQuery.startsWith(
        "limit=50&event_type=workspace.member.joined&actor_user_uuid=0f0e0d0c-1111-4222-8333-444455556666&target_type=user&cursor="));
    EXPECT_EQ(audit->value(QStringLiteral("audit")).lookup(QStringLiteral("events")).elements().size(), before + 1);
}

TEST_F(PageModelTest, APageLargerThanAskedIsCutToThePageAsked)
{
    // Asked for 50 events, the service sends 100,000; asked for 100 items of the trash, 5,000.
    nlohmann::json events = nlohmann::json::array();
    for (int index = 0; index < 100'000; ++index)
        events.push_back({{"event_uuid", "e-" + std::to_string(index)}, {"event_type", "member.left"}, {"created_at", 1712345678}});
    // The route ignores the limit in the query and stays in place, so the second load gets the
    // same 100,000 events again.
    server.on("GET", path(QStringLiteral("/audit-events")).toUtf8(), Reply::json(200, {{"events", events}, {"next_cursor", "c2"}}));
    nlohmann::json items = nlohmann::json::array();
    for (int index = 0; index < 5'000; ++index)
        items.push_back({{"uuid", "r-" + std::to_string(index)}, {"title", "Old"}});
    server.on("GET", path(QStringLiteral("/trash")).toUtf8(), Reply::json(200, {{"items", items}}));

    auto audit = model(WorkspaceAdminPage::Audit);
    await(audit->load());
    const auto page = audit->value(QStringLiteral("audit")).lookup(QStringLiteral("events")).elements();
    ASSERT_EQ(page.size(), 50u);
    EXPECT_EQ(page.front().lookup(QStringLiteral("event_uuid")).displayText(), QStringLiteral("e-0"));
    EXPECT_EQ(page.back().lookup(QStringLiteral("event_uuid")).displayText(), QStringLiteral("e-49"));
    // The cursor follows the events in the reply, because nlohmann::json writes keys in sorted
    // order. Finding it shows that cutting the list does not end the reading of the object around
    // it.
    EXPECT_EQ(audit->value(QStringLiteral("audit")).lookup(QStringLiteral("next_cursor")).displayText(), QStringLiteral("c2"));

    // The next page appends a page, not the whole answer again.
    await(audit->load(true));
    // 50 events held plus 50 from the second answer.
    EXPECT_EQ(audit->value(QStringLiteral("audit")).lookup(QStringLiteral("events")).elements().size(), 100u);

    auto trash = model(WorkspaceAdminPage::Trash);
    await(trash->load());
    // The trash is published as the bare list taken out of "items", unlike the audit value, which
    // keeps its events and cursor together in an object.
    const auto held = trash->value(QStringLiteral("trash")).elements();
    ASSERT_EQ(held.size(), 100u);
    EXPECT_EQ(held.back().lookup(QStringLiteral("uuid")).displayText(), QStringLiteral("r-99"));
}

TEST_F(PageModelTest, AListSentWholeIsReadUpToItsLimitAndSaysWhenTheServiceSentMore)
{
    // Members, invitations and domains come without paging: the model reads the first
    // `listedEntryLimit` entries and marks a list the service sent longer.
    const auto limit = int(WorkspaceAdminPageModel::listedEntryLimit);
    struct Case {
        WorkspaceAdminPage page;
        const char *key;
        int sent;
    };
    // The first two rows sit on either side of the boundary: exactly limit entries are complete
    // and must not be marked, while limit + 1 keeps limit entries and is marked. The other rows go
    // far beyond it and repeat the check for each page that loads such a list.
    const Case cases[] = {
        {WorkspaceAdminPage::People, "members", limit},      {WorkspaceAdminPage::People, "members", limit + 1},
        {WorkspaceAdminPage::People, "invitations", 100'000}, {WorkspaceAdminPage::Domains, "domains", 100'000},
        {WorkspaceAdminPage::General, "members", 100'000},   {WorkspaceAdminPage::Audit, "members", 100'000},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.key) + " " + std::to_string(test.sent));
        nlohmann::json entries = nlohmann::json::array();
        for (int index = 0; index < test.sent; ++index)
            entries.push_back({{"uuid", "x-" + std::to_string(index)}, {"email", "a@example.invalid"}});
        // Only the list under test is replaced; the page's other requests still get the fixture's
        // answers.
        const auto route = server.on("GET", path(QStringLiteral("/") + QLatin1String(test.key)).toUtf8(),
                                     Reply::json(200, {{test.key, entries}}));
        auto page = model(test.page);
        await(page->load());
        // The route has to go before the next case, or an oversized members list would also answer
        // the People page when invitations are being tested.
        server.removeRoute(route);
        ASSERT_FALSE(page->error()) << page->errorText().toStdString();
        const auto held = page->value(QLatin1String(test.key)).elements();
        ASSERT_EQ(held.size(), std::size_t(std::min(test.sent, limit)));
        // Identifiers count up from x-0, so a last entry of x-(size - 1) shows that the entries
        // kept are the first ones, in the order sent.
        EXPECT_EQ(held.back().id(), QStringLiteral("x-") + QString::number(held.size() - 1));
        EXPECT_EQ(page->truncatedLists().contains(QLatin1String(test.key)), test.sent > limit);
    }
}

TEST_F(PageModelTest, OutsizedObjectsAreReadUpToTheirFirstEntriesAsSent)
{
    // Settings holding 100,000 entries: those sent first are read, the rest never decoded.
    nlohmann::json settings = {{"auto_summary", true}};
    // nlohmann::json sorts its keys, so "auto_summary" is written ahead of every "x_…" entry. That
    // position is what lets it survive the cut.
    for (int index = 0; index < 100'000; ++index)
        settings["x_" + std::to_string(index)] = index;
    server.on("GET", path(QStringLiteral("/member-overrides")).toUtf8(),
              Reply::json(200, {{"defaults", settings}, {"overrides", settings}, {"effective", settings}}));
    auto automation = model(WorkspaceAdminPage::Automation);
    await(automation->load());
    ASSERT_FALSE(automation->error());
    const WorkspaceAdminJSON effective = automation->value(QStringLiteral("automation")).lookup(QStringLiteral("effective"));
    // A loose upper bound: it shows that the 100,001 entries were cut without tying the test to
    // the exact limit.
    EXPECT_LT(effective.entries().size(), 2000u);
    EXPECT_TRUE(effective.lookup(QStringLiteral("auto_summary")).isTrue());
}

TEST_F(PageModelTest, CollectionSharingReadsWithThePersonalHeaderAndSkipsACollectionWithoutIdentifier)
{
    auto sharing = model(WorkspaceAdminPage::Sharing);
    await(sharing->load());
    // Since the sharing requests carry the personal workspace in their header, the organization
    // they concern travels in the query instead.
    const QString organization = QStringLiteral("?organization_workspace_uuid=") + researchUuid;
    QStringList expected{QStringLiteral("GET /v1/workspaces/") + researchUuid,
                         QStringLiteral("GET /v1/collections/sharing-default") + organization, QStringLiteral("GET /v1/collections")};
    // After the list is read, one sharing request follows for each collection, in listed order.
    for (const char *collection : {"c0a1b2c3-0000-4000-8000-000000000001", "c0a1b2c3-0000-4000-8000-000000000002",
                                   "c0a1b2c3-0000-4000-8000-000000000003"})
        expected.append(QStringLiteral("GET /v1/collections/") + QString::fromLatin1(collection) + QStringLiteral("/sharing") + organization);
    EXPECT_EQ(requestLines(), expected);
    const auto requests = server.requests();
    EXPECT_EQ(requests.first().header("X-Workspace-UUID"), researchUuid.toUtf8());
    // Starts at 1 because the first request reads the organization's workspace and is the only one
    // sent under its own header.
    for (qsizetype index = 1; index < requests.size(); ++index)
        EXPECT_EQ(requests.at(index).header("X-Workspace-UUID"), personalUuid.toUtf8());
    const auto collections = sharing->value(QStringLiteral("collections")).elements();
    ASSERT_EQ(collections.size(), 3u);
    // Each sharing answer is folded into its collection under "sharing", so the page reads a
    // collection and its sharing as one value.
    EXPECT_TRUE(collections.front().lookup(QStringLiteral("sharing")).lookup(QStringLiteral("shared")).isTrue());

    // A numeric identifier goes out in plain decimal; one without identifier is not asked about.
    server.on("GET", "/v1/collections",
              Reply::json(200, {{"collections", nlohmann::json::array({{{"uuid", 1712345678901}, {"name", "Numbered"}},
                                                                        {{"name", "Nameless"}}})}}));
    server.on("GET", "/v1/collections/{id}/sharing", Reply::json(200, {{"sharing", {{"shared", false}}}}));
    server.clearRequests();
    await(sharing->load());
    // The pattern counts the sharing requests of all collections and the next line only those for
    // the numbered one. One each means that nothing was asked for the nameless collection.
    EXPECT_EQ(server.requests("GET", "/v1/collections/{id}/sharing").size(), 1);
    EXPECT_EQ(server.requests("GET", "/v1/collections/1712345678901/sharing").size(), 1);
    const auto listed = sharing->value(QStringLiteral("collections")).elements();
    // A collection without an identifier stays in the list; only its sharing remains null.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed.back().lookup(QStringLiteral("sharing")).isNull());

    server.on("GET", "/v1/collections", Reply::json(200, {{"collections", nlohmann::json::array()}}));
    server.clearRequests();
    await(sharing->load());
    // The workspace, the sharing default and the collection list; with no collections there is
    // nothing further to ask.
    EXPECT_EQ(server.requestCount(), 3);
    // An empty list is published as an empty array and not as null, which keeps "none" distinct
    // from "not loaded".
    EXPECT_EQ(sharing->value(QStringLiteral("collections")), WorkspaceAdminJSON::array({}));
}

TEST_F(PageModelTest, ALoadWhileLoadingIsDroppedAndAnotherAccountsAnswerPublishesNothing)
{
    auto general = model(WorkspaceAdminPage::General);
    auto gate = std::make_shared<standin::Gate>();
    // The gate keeps this reply back, so the load stays in progress while the test inspects the
    // model and changes the account.
    server.once("GET", path(QString()).toUtf8(), Reply::json(200, {{"workspace", {{"uuid", researchUuid.toStdString()}, {"role", "owner"}}}}).heldBy(gate));
    auto first = general->load();
    // Waiting until the request has reached the server makes sure that the second load below
    // really meets one in progress.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(general->loading());
    EXPECT_EQ(general->revision(), 1);
    // The revision stays at 1 after this call, so a dropped load changes nothing an observer could
    // see.
    auto second = general->load();
    EXPECT_EQ(general->revision(), 1);

    // Another account signs in meanwhile: its personal workspace differs.
    server.on("GET", "/v1/workspaces",
              Reply::json(200, {{"workspaces", nlohmann::json::array({{{"uuid", "other-personal"}, {"type", "personal"}, {"name", "Other"}},
                                                                      {{"uuid", researchUuid.toStdString()}, {"type", "organization"}, {"name", "R"}}})}}));
    // The refresh must finish before the gate opens. Released earlier, the held reply could be
    // handled while the old account was still in the store, and the data would be published.
    await(store->refresh(false));
    gate->release();
    await(std::move(first));
    await(std::move(second));
    // The two are the held workspace request and the store's refresh. Neither the dropped load nor
    // the members request that normally follows the workspace was sent.
    EXPECT_EQ(server.requestCount(), 2) << requestLines().join(QLatin1Char('\n')).toStdString();
    // The late answer is discarded quietly: no data and no error, yet loading() must still return
    // to false, or later loads would be dropped as well.
    EXPECT_TRUE(general->data().isEmpty());
    EXPECT_FALSE(general->error());
    EXPECT_FALSE(general->loading());
}

TEST_F(PageModelTest, SubmitSendsTheBodyAndHeaderThenRefreshesAndReloads)
{
    auto people = model(WorkspaceAdminPage::People);
    await(people->load());
    server.clearRequests();
    // No fields are passed, yet the DELETE still carries an empty JSON object and its content
    // type.
    await(people->submit(action("DELETE", QStringLiteral("workspaces/") + researchUuid + QStringLiteral("/invitations/inv-00000001")), {}));
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 3);
    EXPECT_EQ(requests.at(0).method, QByteArray("DELETE"));
    EXPECT_EQ(requests.at(0).body, QByteArray("{}"));
    EXPECT_EQ(requests.at(0).header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(requests.at(0).header("X-Workspace-UUID"), researchUuid.toUtf8());
    // The order after a successful change is fixed: first the store's list of workspaces is
    // refreshed, then the page reloads, starting with its workspace.
    EXPECT_EQ(requestLines().mid(1, 2), (QStringList{QStringLiteral("GET /v1/workspaces"), QStringLiteral("GET /v1/workspaces/") + researchUuid}));
    EXPECT_FALSE(people->saving());
    EXPECT_EQ(people->value(QStringLiteral("invitations")).elements().size(), 2u);

    // A personal action speaks for the personal workspace.
    server.clearRequests();
    // The path names no workspace, so the header alone tells the service for whom the change is
    // made.
    WorkspaceAdminAction personal = action("PATCH", QStringLiteral("collections/c0a1b2c3-0000-4000-8000-000000000001/sharing"));
    personal.personal = true;
    server.on("PATCH", "/v1/collections/{id}/sharing", Reply::json(200, {{"ok", true}}));
    await(people->submit(personal, {{QStringLiteral("shared"), WorkspaceAdminJSON::boolean(false)}}));
    // Looks at the first request because the refresh and reload that follow the change are
    // recorded after it.
    EXPECT_EQ(server.requests().first().header("X-Workspace-UUID"), personalUuid.toUtf8());
    EXPECT_EQ(server.requests().first().body, QByteArray(R"({"shared":false})"));
}

TEST_F(PageModelTest, SubmitGuardsRefuseBeforeAnythingIsSent)
{
    auto general = model(WorkspaceAdminPage::General);
    await(general->load());
    server.clearRequests();

    setRecording(true);
    WorkspaceAdminAction leave = action("POST", QStringLiteral("workspaces/") + researchUuid + QStringLiteral("/leave"));
    // Marks the action as one that is refused while recording. The rename below leaves the flag at
    // its default and goes out.
    leave.destinationChanges = true;
    EXPECT_EQ(adminCase(failureOf(general->submit(leave, {}))), WorkspaceAdminError::Case::Recording);
    // A change of name does not change destinations: it goes out while recording.
    auto gate = std::make_shared<standin::Gate>();
    // Holding the reply keeps the rename unfinished, so saving() can be seen as true and a second
    // submit can run into it.
    server.once("PATCH", path(QString()).toUtf8(), Reply::json(200, nlohmann::json::object()).heldBy(gate));
    auto rename = general->submit(action("PATCH", QStringLiteral("workspaces/") + researchUuid), {});
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(general->saving());
    // A submit made while another is being saved is not queued: it fails with Unavailable, and the
    // count below confirms that only one PATCH reached the server.
    EXPECT_EQ(adminCase(failureOf(general->submit(action("PATCH", QStringLiteral("workspaces/") + researchUuid), {}))),
              WorkspaceAdminError::Case::Unavailable);
    EXPECT_EQ(server.requests("PATCH", path(QString()).toUtf8()).size(), 1);
    gate->release();
    await(std::move(rename));
    EXPECT_FALSE(general->saving());
    // Neither of the two refusals is left behind in error() once the rename has succeeded.
    EXPECT_FALSE(general->error());
}

TEST_F(PageModelTest, AFailureReloadsFirstAndOnlyTheDeliveryCodeCountsAsAnInvitationSaved)
{
    auto people = model(WorkspaceAdminPage::People);
    await(people->load());
    const QString invitations = QStringLiteral("workspaces/") + researchUuid + QStringLiteral("/invitations");
    // Returns the pending submit without waiting for it; failureOf() then gives the exception it
    // ends with. The address selects the outcome, as the fixture's server answers bounce@ and
    // gateway@ with different failures.
    const auto invite = [&](const char *email) {
        return people->submit(action("POST", invitations),
                              {{QStringLiteral("email"), WorkspaceAdminJSON::string(QString::fromLatin1(email))},
                               {QStringLiteral("role"), WorkspaceAdminJSON::string(QStringLiteral("member"))}});
    };

    server.clearRequests();
    EXPECT_EQ(adminCase(failureOf(invite("bounce@example.invalid"))), WorkspaceAdminError::Case::InvitationSaved);
    // The text is read after the reload has run, so a reload that follows a failed submit must not
    // clear the error it reports.
    EXPECT_EQ(people->errorText(), WorkspaceAdminError::invitationSaved().text());
    EXPECT_FALSE(people->saving());
    // The reload after the failure shows the saved invitation.
    EXPECT_EQ(requestLines().at(1), QStringLiteral("GET /v1/workspaces/") + researchUuid);
    // The address is searched for rather than expected at a fixed position, which keeps the check
    // independent of how the service orders invitations.
    bool listed = false;
    for (const auto &entry : people->value(QStringLiteral("invitations")).elements())
        listed = listed || entry.lookup(QStringLiteral("email")).displayText() == QStringLiteral("bounce@example.invalid");
    EXPECT_TRUE(listed);

    // A gateway's own 502 and a 500 are ordinary failures.
    const std::exception_ptr gateway = failureOf(invite("gateway@example.invalid"));
    // An empty result means that the exception was not a WorkspaceAdminError at all, so this
    // failure cannot be taken for a saved invitation.
    EXPECT_FALSE(adminCase(gateway));
    EXPECT_FALSE(people->errorText().isEmpty());
    EXPECT_NE(people->errorText(), WorkspaceAdminError::invitationSaved().text());
    server.once("POST", path(QStringLiteral("/invitations")).toUtf8(), Reply::json(500, {{"message", "Mail queue is down"}}));
    const std::exception_ptr internal = failureOf(invite("x@example.invalid"));
    EXPECT_FALSE(adminCase(internal));
    // The text comes from the "message" member of the service's reply and is shown unchanged.
    EXPECT_EQ(people->errorText(), QStringLiteral("Mail queue is down"));
}

TEST_F(PageModelTest, DeletingTheOrganizationSucceedsWithoutAReload)
{
    auto general = model(WorkspaceAdminPage::General);
    await(general->load());
    server.clearRequests();
    // The confirmation is the identifier in upper case, and the deletion still goes through.
    await(general->submit(action("DELETE", QStringLiteral("workspaces/") + researchUuid),
                          {{QStringLiteral("confirmation"), WorkspaceAdminJSON::string(researchUuid.toUpper())}}));
    // The whole list is compared, to show what is missing: the usual reload would ask for a
    // workspace that has just been deleted. Only the store's refresh follows.
    EXPECT_EQ(requestLines(), (QStringList{QStringLiteral("DELETE /v1/workspaces/") + researchUuid, QStringLiteral("GET /v1/workspaces")}));
    EXPECT_FALSE(general->saving());
    EXPECT_FALSE(general->error());
    // The refreshed list no longer holds the deleted organization, which leaves two workspaces.
    EXPECT_EQ(store->workspaces().size(), 2);
}
