// The sorting controller against the stand-in service: which proposal shows, the revision
// notice, resolutions and their failures, and answers for another workspace.

#include "collections/collectionsortingcontroller.h"
#include "collectionsfixture.h"
#include "standin/gate.h"
#include "testsupport.h"

#include <QSignalSpy>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

constexpr char pendingRoute[] = "/v1/collection-sorting/pending";
constexpr char resolveRoute[] = "/v1/collection-sorting/{id}/resolve";

// The proposed collections are listed b before a, so a test can tell a sorted choice from one in
// the service's order. The base revision 7 belongs to the proposal and goes back with its
// resolution; it is apart from the list's own revision string.
json proposal(const char *id, const char *title = "Weekly sync")
{
    return {{"id", id},
            {"transcript_uuid", std::string("t-") + id},
            {"transcript_title", title},
            {"workspace_uuid", "p-1"},
            {"base_collections_revision", 7},
            {"existing_collections", json::array()},
            {"proposed_collections", json::array({{{"uuid", "b"}, {"name", "B"}}, {{"uuid", "a"}, {"name", "A"}}})}};
}

// The revision stays "r1" unless a test gives another, so repeated answers count as unchanged.
Reply pending(json proposals, const char *revision = "r1")
{
    return Reply::json(200, {{"collection_revision", revision}, {"proposals", std::move(proposals)}});
}

class CollectionSortingControllerTest : public test::CollectionsFixture {
protected:
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        controller = std::make_unique<CollectionSortingController>(*client);
        // Tied to the controller, so the listening ends when `TearDown` destroys it.
        notices = listenForCollectionChanges(controller.get());
    }

    void TearDown() override
    {
        controller.reset();
        CollectionsFixture::TearDown();
    }

    // Waits for the whole refresh, so the proposal can be read straight afterwards.
    void refresh() { test::await(controller->refresh()); }
    void resolve(const char *action, QSet<QString> selected)
    {
        test::await(controller->resolve(QString::fromUtf8(action), std::move(selected)));
    }
    // An empty string stands for no proposal.
    QString shown() const { return controller->proposal() ? controller->proposal()->id : QString(); }
    // Notices may arrive through the event loop, so it runs for a moment first. The count is the
    // total since the test began, not since the last call.
    int noticesAfterEvents()
    {
        test::processEventsFor(std::chrono::milliseconds(30));
        return int(notices->senders.size());
    }

    std::unique_ptr<CollectionSortingController> controller;
    std::shared_ptr<NoticeLog> notices;
};

TEST_F(CollectionSortingControllerTest, TheRevisionIsNoticedOnlyWhenItChangesAndBeforeTheProposalIsChosen)
{
    server.on("GET", pendingRoute, pending(json::array({proposal("p1")})));
    // The first answer only sets the revision to compare with, and the second brings the same
    // "r1".
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p1"));
    refresh();
    EXPECT_EQ(noticesAfterEvents(), 0) << "the first answer and an unchanged revision tell nobody";

    server.on("GET", pendingRoute, pending(json::array({proposal("p2")}), "r2"));
    controller->later();
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p2"));
    ASSERT_EQ(noticesAfterEvents(), 1);
    EXPECT_EQ(notices->senders.first(), nullptr) << "posted with no sender";
}

TEST_F(CollectionSortingControllerTest, DeferredProposalsAreSkippedUntilReset)
{
    server.on("GET", pendingRoute, pending(json::array({proposal("p1"), proposal("p2")})));
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p1"));
    controller->later();
    // Deferring hides the proposal at once but does not choose the next one; that takes a refresh.
    EXPECT_EQ(shown(), QString());
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p2"));
    controller->later();
    refresh();
    EXPECT_EQ(shown(), QString()) << "all deferred";
    // The service has listed both proposals all along, so p1 comes back only because `reset`
    // forgets the deferrals.
    controller->reset();
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p1"));
}

TEST_F(CollectionSortingControllerTest, AShownProposalStaysAsItWasWhileListedAndIsReplacedWhenNot)
{
    server.on("GET", pendingRoute, pending(json::array({proposal("p1", "Old title"), proposal("p2")})));
    refresh();
    // The failed dismissal leaves an error beside p1, so the next refresh can show whether the
    // error is kept along with the proposal.
    server.on("POST", resolveRoute, Reply::json(500, {{"message", "Down"}}));
    resolve("dismiss", {});
    ASSERT_TRUE(controller->error());

    server.on("GET", pendingRoute, pending(json::array({proposal("p1", "New title"), proposal("p2")})));
    refresh();
    // While p1 is still listed, the copy on screen is kept as it was, with its old title and its
    // error, so nothing changes under the user's hand.
    EXPECT_EQ(controller->proposal()->transcriptTitle, QStringLiteral("Old title"));
    EXPECT_TRUE(controller->error());

    // With p1 gone from the list, the first remaining proposal takes its place, and the error
    // about p1 goes with it.
    server.on("GET", pendingRoute, pending(json::array({proposal("p2"), proposal("p3")})));
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p2")) << "the first one not deferred, in the same refresh";
    EXPECT_FALSE(controller->error());
}

TEST_F(CollectionSortingControllerTest, ResolutionsSendTheSortedChoiceOrNothingAndAnApplyIsNoticed)
{
    // The slash in the id checks its encoding: sent as `%2F` it stays one path segment, while a
    // bare slash would split the route.
    server.on("GET", pendingRoute, pending(json::array({proposal("p/1"), proposal("p2")})));
    server.on("POST", resolveRoute, Reply::json(200, {{"status", "whatever"}}));
    refresh();
    // A set has no order of its own, so the choice is sorted before it is sent and the body comes
    // out the same each time.
    resolve("apply", {QStringLiteral("b"), QStringLiteral("a")});
    const auto applied = server.requests("POST", resolveRoute).last();
    EXPECT_EQ(applied.rawPath, QByteArray("/v1/collection-sorting/p%2F1/resolve"));
    EXPECT_EQ(applied.jsonBody(),
              (json{{"action", "apply"}, {"collection_uuids", {"a", "b"}}, {"base_collections_revision", 7}}));
    EXPECT_EQ(shown(), QString());
    EXPECT_FALSE(controller->isSaving());
    // The list's revision is still "r1", so this notice comes from the apply itself.
    EXPECT_EQ(noticesAfterEvents(), 1);

    // The service goes on listing p/1, so the controller must remember by itself that it was
    // resolved.
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p2")) << "the resolved one is not shown again";
    // The selection given with a dismissal is left out: the body carries an empty list.
    resolve("dismiss", {QStringLiteral("a")});
    EXPECT_EQ(server.requests("POST", resolveRoute).last().jsonBody(),
              (json{{"action", "dismiss"}, {"collection_uuids", json::array()}, {"base_collections_revision", 7}}));
    EXPECT_EQ(noticesAfterEvents(), 1) << "a dismissal changes no collection";

    resolve("apply", {QStringLiteral("a")});
    EXPECT_EQ(server.requests("POST", resolveRoute).size(), 2) << "nothing is shown, nothing is sent";
}

TEST_F(CollectionSortingControllerTest, AStaleRejectionDefersAndRefreshesQuietlyWhileAFailureShowsAndKeeps)
{
    server.on("GET", pendingRoute, pending(json::array({proposal("p1"), proposal("p2")})));
    refresh();
    server.once("POST", resolveRoute, Reply::json(409, {{"message", "Stale"}}));
    // Taken before the resolution, so the check below sees the refresh that the rejection sets
    // off.
    const int pendingBefore = requestCount("GET", pendingRoute);
    resolve("apply", {QStringLiteral("a")});
    // `resolve` has run the refresh itself by the time it returns: one more request for the list,
    // p1 deferred and p2 already shown.
    EXPECT_EQ(requestCount("GET", pendingRoute), pendingBefore + 1);
    EXPECT_EQ(shown(), QStringLiteral("p2"));
    EXPECT_FALSE(controller->error());
    EXPECT_FALSE(controller->isSaving());

    server.once("POST", resolveRoute, Reply::json(500, {{"message", "Down"}}));
    // Unlike the 409, a plain failure keeps p2 on screen with its message, so the user can try
    // again or put it off; `later` clears the message.
    resolve("apply", {QStringLiteral("a")});
    EXPECT_EQ(controller->error(), QStringLiteral("Could not save this choice. Please try again."));
    EXPECT_EQ(shown(), QStringLiteral("p2"));
    EXPECT_FALSE(controller->isSaving());
    controller->later();
    EXPECT_FALSE(controller->error());
}

TEST_F(CollectionSortingControllerTest, ASecondResolutionWhileOneIsSavedSendsNothing)
{
    server.on("GET", pendingRoute, pending(json::array({proposal("p1")})));
    refresh();
    auto gate = std::make_shared<standin::Gate>();
    server.on("POST", resolveRoute, [gate](const auto &) { return Reply::json(200, {{"status", "ok"}}).heldBy(gate); });
    // Not awaited yet: the request goes out while the test keeps the task, and the gate holds its
    // answer.
    auto first = controller->resolve(QStringLiteral("apply"), {QStringLiteral("a")});
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(controller->isSaving());
    // This returns although the gate is still shut, so the second call is dropped and does not
    // queue behind the first.
    resolve("dismiss", {});
    gate->release();
    test::await(std::move(first));
    EXPECT_EQ(server.requests("POST", resolveRoute).size(), 1);
}

TEST_F(CollectionSortingControllerTest, AWorkspaceSwitchDropsTheHeldAnswerAndTheNextRefreshStartsAfresh)
{
    server.on("GET", pendingRoute, pending(json::array({proposal("p1")})));
    refresh();
    // Leaves a deferral of p1 behind, which the last part of the test expects to be gone after the
    // switch.
    controller->later();
    auto gate = std::make_shared<standin::Gate>();
    // Had the held answer been taken, it would have shown p2, and the step from "r1" to "r9" would
    // have sent a notice.
    server.on("GET", pendingRoute, [gate](const auto &) { return pending(json::array({proposal("p2")}), "r9").heldBy(gate); });
    auto held = controller->refresh();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // The switch comes while the answer is on its way, so by its arrival it belongs to a workspace
    // no longer selected.
    selectTeam();
    gate->release();
    test::await(std::move(held));
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(noticesAfterEvents(), 0);

    // "r10" differs from the "r1" seen before the switch, so silence here means that the revision
    // to compare with was forgotten too.
    server.on("GET", pendingRoute, pending(json::array({proposal("p1")}), "r10"));
    refresh();
    EXPECT_EQ(shown(), QStringLiteral("p1")) << "the new workspace forgot the deferral";
    EXPECT_EQ(noticesAfterEvents(), 0) << "a new workspace's first revision tells nobody";
}

TEST_F(CollectionSortingControllerTest, AnUndecodableListChangesNothingAndOverlappingRefreshesSendOne)
{
    server.on("GET", pendingRoute, pending(json::array({proposal("p1")})));
    refresh();
    json broken = proposal("p2");
    // One proposal without its title makes the whole list undecodable. Its new revision "r2" is
    // dropped with it, so no notice goes out either.
    broken.erase("transcript_title");
    server.on("GET", pendingRoute, pending(json::array({broken}), "r2"));
    controller->later();
    refresh();
    EXPECT_EQ(shown(), QString());
    EXPECT_EQ(noticesAfterEvents(), 0);

    server.clearRequests();
    auto gate = std::make_shared<standin::Gate>();
    server.on("GET", pendingRoute, [gate](const auto &) { return pending(json::array()).heldBy(gate); });
    auto first = controller->refresh();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // Returns while the first refresh is still held, without a request of its own and without
    // waiting for that answer.
    refresh();
    gate->release();
    test::await(std::move(first));
    EXPECT_EQ(requestCount("GET", pendingRoute), 1);
}

} // namespace
} // namespace quendel
