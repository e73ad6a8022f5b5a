// The collections model against the stand-in service: saves with their checks, the list and the
// collections-changed notice, the banner's 5 seconds.

#include "collections/collectionsviewmodel.h"
#include "collectionsfixture.h"
#include "standin/gate.h"
#include "testsupport.h"
#include "transcripts/library/collectionschangenotice.h"

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

constexpr char createRoute[] = "/api/collections";
constexpr char editRoute[] = "/api/collections/{id}";
constexpr char listRoute[] = "/v1/collections";

json collectionJson(const char *uuid, const char *name)
{
    return {{"uuid", uuid}, {"name", name}};
}

Reply collectionsReply(json collections)
{
    return Reply::json(200, {{"collections", std::move(collections)}});
}

TranscriptCollection collection(std::optional<bool> canEdit)
{
    TranscriptCollection result;
    result.uuid = QStringLiteral("c/1");
    result.name = QStringLiteral("Clients");
    result.canEdit = canEdit;
    return result;
}

class CollectionsViewModelTest : public test::CollectionsFixture {
protected:
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        model = std::make_unique<CollectionsViewModel>(*client, *store, clock);
        notices = listenForCollectionChanges(model.get());
    }

    void TearDown() override
    {
        model.reset();
        CollectionsFixture::TearDown();
    }

    bool save(std::optional<TranscriptCollection> edited, const char *name, const char *icon = "fa-folder",
              const char *color = "slate")
    {
        return test::await(model->save(std::move(edited), QString::fromUtf8(name), QString::fromUtf8(icon),
                                       QString::fromUtf8(color)));
    }

    std::unique_ptr<CollectionsViewModel> model;
    std::shared_ptr<NoticeLog> notices;
};

TEST_F(CollectionsViewModelTest, ACreateSendsExactlyTheTrimmedNameAndTheValuesAsGivenWithTheHeaderOnlyInATeam)
{
    server.on("POST", createRoute, collectionsReply(json::array({collectionJson("c-1", "Team")})));
    EXPECT_TRUE(save(std::nullopt, "  Team \n", "fa-unknown", "Red"));
    ASSERT_EQ(requestCount("POST", createRoute), 1);
    const auto personal = server.requests("POST", createRoute).last();
    EXPECT_EQ(personal.jsonBody(), (json{{"name", "Team"}, {"icon", "fa-unknown"}, {"color", "Red"}}));
    EXPECT_EQ(personal.header("X-Workspace-UUID"), QByteArray());

    selectTeam();
    EXPECT_TRUE(save(std::nullopt, "Team"));
    EXPECT_EQ(server.requests("POST", createRoute).last().header("X-Workspace-UUID"), QByteArray("team-1"));
}

TEST_F(CollectionsViewModelTest, AnEditPatchesTheCollectionAsOnePathSegment)
{
    server.on("PATCH", editRoute, collectionsReply(json::array({collectionJson("c/1", "Renamed")})));
    EXPECT_TRUE(save(collection(std::nullopt), " Renamed ", "fa-x", "Mauve"));
    const auto sent = server.requests("PATCH", editRoute);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.last().rawPath, QByteArray("/api/collections/c%2F1"));
    EXPECT_EQ(sent.last().jsonBody(), (json{{"name", "Renamed"}, {"icon", "fa-x"}, {"color", "Mauve"}}));
    ASSERT_EQ(model->collections().size(), 1);
    EXPECT_EQ(model->collections().first().name, QStringLiteral("Renamed"));
}

TEST_F(CollectionsViewModelTest, TheChecksComeInOrderNameThenPermissionThenABusySave)
{
    const QString emptyName = QStringLiteral("Collection name cannot be empty.");
    const QString denied =
        QStringLiteral("Only the collection owner or an allowed workspace role can edit this collection.");

    // A blank name wins over a missing permission.
    EXPECT_FALSE(save(collection(false), " \n\t "));
    EXPECT_EQ(model->bannerMessage(), emptyName);

    // A save held at the service: a second one is refused silently, but a forbidden edit still
    // says why.
    auto gate = std::make_shared<standin::Gate>();
    server.on("POST", createRoute, [gate](const auto &) {
        return collectionsReply(json::array({collectionJson("c-1", "A")})).heldBy(gate);
    });
    auto first = model->save(std::nullopt, QStringLiteral("A"), QStringLiteral("fa-folder"), QStringLiteral("slate"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(model->isSaving());
    EXPECT_FALSE(save(collection(false), "B"));
    EXPECT_EQ(model->bannerMessage(), denied);
    clock.advance(CollectionsViewModel::bannerDuration);
    EXPECT_FALSE(model->bannerMessage());
    EXPECT_FALSE(save(collection(std::nullopt), "B"));
    EXPECT_FALSE(model->bannerMessage()) << "a save already running is refused without a word";
    gate->release();
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_EQ(requestCount("POST", createRoute), 1);
    EXPECT_EQ(requestCount("PATCH", editRoute), 0);

    // An absent permission allows the edit; a create never asks.
    server.on("PATCH", editRoute, collectionsReply(json::array({collectionJson("c/1", "B")})));
    EXPECT_TRUE(save(collection(std::nullopt), "B"));
    EXPECT_TRUE(save(collection(true), "B"));
    EXPECT_EQ(requestCount("PATCH", editRoute), 2);
}

TEST_F(CollectionsViewModelTest, AWorkspaceSwitchDuringAHeldSaveGivesFalseWithNoBannerAndNoNotice)
{
    auto gate = std::make_shared<standin::Gate>();
    server.on("POST", createRoute, [gate](const auto &) {
        return collectionsReply(json::array({collectionJson("c-1", "A")})).heldBy(gate);
    });
    auto saving = model->save(std::nullopt, QStringLiteral("A"), QStringLiteral("fa-folder"), QStringLiteral("slate"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    selectTeam();
    gate->release();
    EXPECT_FALSE(test::await(std::move(saving)));
    EXPECT_FALSE(model->isSaving());
    EXPECT_FALSE(model->bannerMessage());
    EXPECT_TRUE(model->collections().isEmpty());
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(notices->senders.isEmpty());
}

TEST_F(CollectionsViewModelTest, AnEmptyReplyReloadsOnceThenTellsEveryoneWithTheModelAsSender)
{
    server.on("POST", createRoute, Reply::json(200, {{"created", true}}));
    server.on("GET", listRoute, collectionsReply(json::array({collectionJson("c-2", "B"), collectionJson("c-1", "A")})));
    EXPECT_TRUE(save(std::nullopt, "A"));
    EXPECT_EQ(requestCount("GET", listRoute), 1);
    ASSERT_EQ(model->collections().size(), 2);
    EXPECT_EQ(model->collections()[0].uuid, QStringLiteral("c-2")) << "the service's order";
    ASSERT_TRUE(test::waitUntil([&] { return notices->senders.size() == 1; }));
    EXPECT_EQ(notices->senders.first(), model.get());
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(requestCount("GET", listRoute), 1) << "the model's own notice reloads nothing";
}

TEST_F(CollectionsViewModelTest, AnotherPostersNoticeReloadsOnceAfterThePosterReturned)
{
    server.on("GET", listRoute, collectionsReply(json::array({collectionJson("c-1", "A")})));
    QObject listModel;
    for (QObject *sender : {static_cast<QObject *>(nullptr), &listModel}) {
        server.clearRequests();
        postCollectionsDidChange(sender);
        EXPECT_EQ(requestCount("GET", listRoute), 0) << "nothing inside the poster's call";
        ASSERT_TRUE(test::waitUntil([&] { return requestCount("GET", listRoute) == 1 && !model->isLoading(); }));
        test::processEventsFor(std::chrono::milliseconds(50));
        EXPECT_EQ(requestCount("GET", listRoute), 1);
    }
    EXPECT_EQ(model->collections().size(), 1);
}

TEST_F(CollectionsViewModelTest, ASecondLoadWhileOneRunsSendsNothingAndLeavesTheErrorAlone)
{
    server.once("GET", listRoute, Reply::json(500, {{"message", "Down for now"}}));
    test::await(model->load());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Down for now"));

    auto gate = std::make_shared<standin::Gate>();
    server.on("GET", listRoute, [gate](const auto &) {
        return collectionsReply(json::array({collectionJson("c-1", "A")})).heldBy(gate);
    });
    auto first = model->load();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_FALSE(model->errorMessage()) << "a load clears the last failure when it starts";
    test::await(model->load());
    EXPECT_EQ(requestCount("GET", listRoute), 2);
    gate->release();
    test::await(std::move(first));
    EXPECT_EQ(model->collections().size(), 1);
    EXPECT_FALSE(model->isLoading());
}

// The running load may have been answered before the change reached the service: the save waits
// for one more load, and only then tells the others.
TEST_F(CollectionsViewModelTest, ASaveWhoseEmptyReplyMeetsAHeldLoadEndsWithTheCollectionListed)
{
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", listRoute, [gate](const auto &) { return collectionsReply(json::array()).heldBy(gate); });
    auto loading = model->load();
    ASSERT_TRUE(gate->waitUntilHeld(1));

    server.on("GET", listRoute, collectionsReply(json::array({collectionJson("c-9", "Saved")})));
    server.on("POST", createRoute, Reply::json(200, {{"created", true}, {"collections", json::array()}}));
    std::optional<bool> saved;
    [](CollectionsViewModel &m, std::optional<bool> &result) -> QCoro::Task<void> {
        result = co_await m.save(std::nullopt, QStringLiteral("Saved"), QStringLiteral("fa-folder"),
                                 QStringLiteral("slate"));
    }(*model, saved);
    ASSERT_TRUE(test::waitUntil([&] { return requestCount("POST", createRoute) == 1; }));
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(saved) << "waits for the load after the running one";

    gate->release();
    test::await(std::move(loading));
    ASSERT_TRUE(test::waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    ASSERT_EQ(model->collections().size(), 1);
    EXPECT_EQ(model->collections().first().uuid, QStringLiteral("c-9"));
    EXPECT_EQ(requestCount("GET", listRoute), 2);
    ASSERT_TRUE(test::waitUntil([&] { return notices->senders.size() == 1; }));
}

TEST_F(CollectionsViewModelTest, ANewerBannerReplacesTheOlderAtOnceAndStaysAFullFiveSeconds)
{
    // The newest route answers first.
    server.once("POST", createRoute, Reply::json(500, {{"message", "Second failure"}}));
    server.once("POST", createRoute, Reply::json(500, {{"message", "First failure"}}));
    EXPECT_FALSE(save(std::nullopt, "A"));
    EXPECT_EQ(model->bannerMessage(), QStringLiteral("First failure"));
    EXPECT_FALSE(model->isSaving());
    clock.advance(std::chrono::seconds(2));
    EXPECT_FALSE(save(std::nullopt, "A"));
    EXPECT_EQ(model->bannerMessage(), QStringLiteral("Second failure"));
    clock.advance(std::chrono::seconds(4));
    EXPECT_EQ(model->bannerMessage(), QStringLiteral("Second failure")) << "the first timer clears nothing";
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(model->bannerMessage());
}

TEST_F(CollectionsViewModelTest, ResetClearsEverythingAndAModelGoingWhileItsBannerRunsIsClean)
{
    server.once("GET", listRoute, Reply::json(500, {{"message", "Down"}}));
    test::await(model->load());
    EXPECT_FALSE(save(std::nullopt, " "));
    model->reset();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->bannerMessage());

    EXPECT_FALSE(save(std::nullopt, " "));
    model.reset();
    clock.advance(std::chrono::seconds(6));
    test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

} // namespace
} // namespace quendel
