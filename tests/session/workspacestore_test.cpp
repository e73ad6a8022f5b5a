#include "session/support/sessionfixture.h"
#include "session/workspacestore.h"

#include "api/apiclient.h"
#include "api/models/emptyresponse.h"
#include "core/error.h"
#include "standin/gate.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::Reply;

namespace {

const QString personal = QStringLiteral("p-1");
const QString teamA = QStringLiteral("org-a");
const QString teamB = QStringLiteral("org-b");
const QString accountKey = QStringLiteral("quendel.lastValidatedWorkspaceUUID.p-1");

nlohmann::json entry(const QString &uuid, const char *type, const char *name = "")
{
    return {{"uuid", uuid.toStdString()}, {"type", type}, {"name", name}};
}

/// The list reply with `entries` as its "workspaces" array.
Reply listReply(std::initializer_list<nlohmann::json> entries)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto &workspace : entries)
        list.push_back(workspace);
    nlohmann::json body = nlohmann::json::object();
    body["workspaces"] = list;
    return Reply::json(200, body);
}

class WorkspaceStoreTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        signInByRefresh();
        client = std::make_unique<APIClient>(manager(), server.serviceHosts());
        settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        store = std::make_unique<WorkspaceStore>(*client, *settings);
        client->setWorkspaceContext(store.get());
    }

    void TearDown() override
    {
        store.reset();
        client.reset();
        SessionFixture::TearDown();
    }

    void serve(std::initializer_list<nlohmann::json> entries) { server.on("GET", "/v1/workspaces", listReply(entries)); }
    int listRequests() const { return int(server.requests("GET", "/v1/workspaces").size()); }
    void refresh(bool showLoading = true) { await(store->refresh(showLoading)); }
    QuendelWorkspace listed(const QString &uuid) const
    {
        for (const auto &workspace : store->workspaces())
            if (workspace.uuid == uuid)
                return workspace;
        return {};
    }

    QTemporaryDir directory;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<WorkspaceStore> store;
};

} // namespace

TEST_F(WorkspaceStoreTest, RemembersTheSelectionPerAccountAcrossASignOut)
{
    serve({entry(personal, "personal"), entry(teamA, "organization", "A")});
    refresh();
    EXPECT_EQ(store->selectedWorkspaceID(), personal);
    EXPECT_EQ(store->organizationWorkspaceUUID(), std::nullopt);
    EXPECT_EQ(store->contextVersion(), 1);
    EXPECT_EQ(settings->value(accountKey).toString(), personal);

    LogCapture log;
    store->select(listed(teamA));
    EXPECT_EQ(store->organizationWorkspaceUUID(), teamA);
    EXPECT_EQ(store->contextVersion(), 2);
    EXPECT_EQ(settings->value(accountKey).toString(), teamA);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[INFO] [workspace] Selected validated organization workspace org-a."))
                  .size(),
              1);

    const QUuid session = store->sessionID();
    store->reset();
    EXPECT_NE(store->sessionID(), session);
    EXPECT_EQ(store->selectedWorkspaceID(), std::nullopt);
    EXPECT_TRUE(store->workspaces().isEmpty());
    EXPECT_EQ(store->contextVersion(), 3);
    refresh();
    EXPECT_EQ(store->selectedWorkspaceID(), teamA);
    EXPECT_EQ(store->contextVersion(), 4);
}

TEST_F(WorkspaceStoreTest, CopiesTheOlderKeyToTheAccountsKey)
{
    settings->setValue(QStringLiteral("quendel.lastValidatedWorkspaceUUID"), QStringLiteral("ORG-A"));
    serve({entry(personal, "personal"), entry(teamA, "organization")});
    refresh();
    EXPECT_EQ(store->selectedWorkspaceID(), teamA);
    EXPECT_EQ(settings->value(accountKey).toString(), teamA);
    EXPECT_EQ(settings->value(QStringLiteral("quendel.lastValidatedWorkspaceUUID")).toString(), QStringLiteral("ORG-A"));
}

TEST_F(WorkspaceStoreTest, AVanishedOrganizationGivesWayToTheRememberedOneElsePersonal)
{
    serve({entry(personal, "personal"), entry(teamA, "organization"), entry(teamB, "organization")});
    refresh();
    store->select(listed(teamA));
    // Another window of the same account remembered team B meanwhile.
    settings->setValue(accountKey, teamB);
    serve({entry(personal, "personal"), entry(teamB, "organization")});
    qint64 version = store->contextVersion();
    LogCapture log;
    refresh(false);
    EXPECT_EQ(store->selectedWorkspaceID(), teamB);
    EXPECT_EQ(store->contextVersion(), version + 1);

    serve({entry(personal, "personal")});
    version = store->contextVersion();
    refresh(false);
    EXPECT_EQ(store->selectedWorkspaceID(), personal);
    EXPECT_EQ(store->contextVersion(), version + 1);
    EXPECT_EQ(settings->value(accountKey).toString(), personal);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("[workspace]")).isEmpty());
}

TEST_F(WorkspaceStoreTest, AnUnchangedPollPublishesNothing)
{
    serve({entry(personal, "personal"), entry(teamA, "organization", "A")});
    refresh();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto signal : {&WorkspaceStore::organizationMembershipLimitChanged,
                              &WorkspaceStore::organizationMembershipCountChanged,
                              &WorkspaceStore::canCreateOrganizationChanged, &WorkspaceStore::workspacesChanged,
                              &WorkspaceStore::selectedWorkspaceIDChanged, &WorkspaceStore::isLoadingChanged,
                              &WorkspaceStore::errorMessageChanged, &WorkspaceStore::contextVersionChanged})
        spies.push_back(std::make_unique<QSignalSpy>(store.get(), signal));
    refresh(false);
    EXPECT_EQ(listRequests(), 2);
    for (const auto &spy : spies)
        EXPECT_EQ(spy->count(), 0);

    // A renamed selected workspace is a new context although the selection stays.
    serve({entry(personal, "personal", "Renamed"), entry(teamA, "organization", "A")});
    refresh(false);
    EXPECT_EQ(spies[3]->count(), 1);
    EXPECT_EQ(spies[7]->count(), 1);
}

TEST_F(WorkspaceStoreTest, FillsInCountsTheServiceLeavesOut)
{
    serve({entry(personal, "personal"), entry(QString(), "organization"), entry(teamA, "organization"),
           entry(QStringLiteral("x"), "guild")});
    refresh();
    EXPECT_EQ(store->organizationMembershipLimit(), 1);
    EXPECT_EQ(store->organizationMembershipCount(), 2);
    EXPECT_FALSE(store->canCreateOrganization());
    EXPECT_EQ(store->workspaces().size(), 2);

    // Nothing usable: no account, no selection, and the "unknown" key is cleared.
    settings->setValue(QStringLiteral("quendel.lastValidatedWorkspaceUUID.unknown"), teamA);
    serve({entry(QStringLiteral("x"), "guild")});
    refresh();
    EXPECT_TRUE(store->workspaces().isEmpty());
    EXPECT_EQ(store->selectedWorkspaceID(), std::nullopt);
    EXPECT_TRUE(store->canCreateOrganization());
    EXPECT_FALSE(settings->contains(QStringLiteral("quendel.lastValidatedWorkspaceUUID.unknown")));
}

TEST_F(WorkspaceStoreTest, ARejectedWorkspaceRequestFallsBackBeforeTheCallerSeesTheError)
{
    serve({entry(personal, "personal"), entry(teamA, "organization")});
    refresh();
    store->select(listed(teamA));
    server.on("GET", "/v1/things", Reply::json(403, {{"message", "not a member"}}));
    const int before = listRequests();
    APIRequest request;
    request.path = QStringLiteral("things");
    request.includeWorkspace = true;
    std::optional<QString> selectionWhenCaught;
    try {
        await(client->request<EmptyResponse>(request));
    } catch (const std::exception &) {
        selectionWhenCaught = store->selectedWorkspaceID();
    }
    EXPECT_EQ(selectionWhenCaught, personal);
    EXPECT_EQ(server.requests("GET", "/v1/things").last().header("X-Workspace-UUID"), teamA.toUtf8());
    ASSERT_TRUE(waitUntil([&] { return listRequests() == before + 1; }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(listRequests(), before + 1);
}

TEST_F(WorkspaceStoreTest, AFailedListFallsBackAndShowsTheError)
{
    serve({entry(personal, "personal"), entry(teamA, "organization")});
    refresh();
    store->select(listed(teamA));
    server.on("GET", "/v1/workspaces", Reply::json(500, {{"message", "down"}}));
    LogCapture log;
    refresh();
    ASSERT_TRUE(store->errorMessage());
    EXPECT_EQ(store->selectedWorkspaceID(), personal);
    EXPECT_EQ(store->workspaces().size(), 2);
    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING] [workspace] Workspace list unavailable; continuing in "
                                                 "Personal Workspace mode: ") + *store->errorMessage())
                  .size(),
              1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Fell back to Personal Workspace after workspace_list_unavailable."))
                  .size(),
              1);
}

TEST_F(WorkspaceStoreTest, AResetDuringAHeldRefreshDropsTheLateResult)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/workspaces",
              listReply({entry(personal, "personal")}).heldBy(gate));
    auto late = store->refresh(true);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    store->reset();
    EXPECT_FALSE(store->isLoading());
    LogCapture log;
    serve({entry(personal, "personal"), entry(teamA, "organization")});
    refresh();
    EXPECT_EQ(store->workspaces().size(), 2);
    const qint64 version = store->contextVersion();
    gate->release();
    await(std::move(late));
    EXPECT_EQ(store->workspaces().size(), 2);
    EXPECT_EQ(store->contextVersion(), version);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("[workspace]")).isEmpty());
}

TEST_F(WorkspaceStoreTest, A401IsRefreshedAtTheTokenEndpointAndRetriedOnceWithTheNewToken)
{
    // The service honours only live tokens; the one the session holds has just been revoked.
    server.on("GET", "/v1/protected", [this](const standin::RecordedRequest &request) {
        return server.oauth().isAuthorized(request) ? Reply::json(200, nlohmann::json::object())
                                                    : Reply::json(401, {{"message", "expired"}});
    });
    const std::optional<QString> before = manager().accessToken();
    const int grants = tokenRequests();
    server.oauth().revokeAccessTokens();
    APIRequest request;
    request.path = QStringLiteral("protected");

    await(client->request<EmptyResponse>(request));

    const auto attempts = server.requests("GET", "/v1/protected");
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(tokenRequests(), grants + 1);
    EXPECT_NE(manager().accessToken(), before);
    ASSERT_TRUE(manager().accessToken());
    EXPECT_EQ(attempts[1].header("Authorization"), "Bearer " + manager().accessToken()->toUtf8());
}

TEST_F(WorkspaceStoreTest, AResetOfTheStoreCancelsARequestInFlight)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/held", Reply::json(200, nlohmann::json::object()).heldBy(gate));
    APIRequest request;
    request.path = QStringLiteral("held");
    auto task = client->request<EmptyResponse>(request);
    ASSERT_TRUE(gate->waitUntilHeld(1));

    store->reset();
    gate->release();

    EXPECT_TRUE(isCancellation(failureOf(std::move(task))));
}

TEST_F(WorkspaceStoreTest, ARefreshWhileAnotherRunsReturnsAtOnce)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/workspaces",
              listReply({entry(personal, "personal")}).heldBy(gate));
    auto first = store->refresh(true);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    auto second = store->refresh(false);
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(store->isLoading());
    gate->release();
    await(std::move(first));
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(WorkspaceStoreTest, ASecondRevalidationCancelsTheFirst)
{
    serve({entry(personal, "personal"), entry(teamA, "organization")});
    refresh();
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/workspaces",
              listReply({entry(personal, "personal")}).heldBy(gate));
    LogCapture log;
    store->scheduleRevalidation();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    store->scheduleRevalidation();
    ASSERT_TRUE(waitUntil([&] {
        return !log.linesContaining(QStringLiteral("Workspace refresh cancelled; preserving the current workspace "
                                                   "selection."))
                    .isEmpty();
    }));
    EXPECT_EQ(store->workspaces().size(), 2);
    EXPECT_EQ(store->errorMessage(), std::nullopt);
    gate->release();
}

TEST_F(WorkspaceStoreTest, RefusedSelectionsChangeNothing)
{
    serve({entry(personal, "personal"), entry(teamA, "organization")});
    refresh();
    const qint64 version = store->contextVersion();
    LogCapture log;
    bool locked = true;
    store->setSelectionLocked([&locked] { return locked; });
    store->select(listed(teamA));
    locked = false;
    QuendelWorkspace unlisted;
    unlisted.uuid = QStringLiteral("org-z");
    unlisted.type = WorkspaceKind::Organization;
    store->select(unlisted);
    store->select(listed(personal));
    store->fallBackToPersonalWorkspace(QStringLiteral("authorization_failed"));
    store->handleWorkspaceRequestFailure(403);
    EXPECT_EQ(store->selectedWorkspaceID(), personal);
    EXPECT_EQ(store->contextVersion(), version);
    EXPECT_TRUE(log.text().isEmpty());
    EXPECT_EQ(listRequests(), 1);
}
