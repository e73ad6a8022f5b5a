// The collections of the menus and the editor, against the stand-in service.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "collections/collectionsviewmodel.h"
#include "core/notificationhub.h"
#include "session/workspacestore.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "standinworkspaces.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

class CollectionsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        store = std::make_unique<WorkspaceStore>(*client, settings);
        client->setWorkspaceContext(store.get());
        test::serveTwoWorkspaces(server);
        test::await(store->refresh(false));
        model = std::make_unique<CollectionsViewModel>(*client, *store);
    }

    static Reply collections(const char *name)
    {
        return Reply::json(200, {{"collections", json::array({{{"uuid", "c-1"}, {"name", name}}})}});
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QTemporaryDir directory;
    QSettings settings{directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<WorkspaceStore> store;
    std::unique_ptr<CollectionsViewModel> model;
};

TEST_F(CollectionsViewModelTest, LoadPublishesTheCollectionsOrTheFailureAndResetClearsThem)
{
    server.once("GET", "/v1/collections", [](const auto &) { return collections("Clients"); });
    test::await(model->load());
    ASSERT_EQ(model->collections().size(), 1);
    EXPECT_EQ(model->collections().first().name, QStringLiteral("Clients"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->errorMessage());

    server.once("GET", "/v1/collections", [](const auto &) { return Reply::json(500, {{"message", "Down for now"}}); });
    test::await(model->load());
    EXPECT_EQ(model->collections().size(), 1) << "a failure keeps what was shown";
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Down for now"));
    EXPECT_FALSE(model->isLoading());

    model->reset();
    EXPECT_TRUE(model->collections().isEmpty());
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(CollectionsViewModelTest, AnAnswerForTheWorkspaceLeftBehindIsDropped)
{
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/collections", [gate](const auto &) { return collections("Old").heldBy(gate); });
    auto loading = model->load();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(model->isLoading());
    store->select(store->workspaces().last());
    gate->release();
    test::await(std::move(loading));
    EXPECT_TRUE(model->collections().isEmpty());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->isLoading());
}

TEST_F(CollectionsViewModelTest, CreatingSendsATrimmedNameAndAppliesTheServicesListOrShowsWhyNot)
{
    int notices = 0;
    QObject::connect(&NotificationHub::instance(), &NotificationHub::notified, model.get(),
                     [&notices](const QString &name, const QVariantMap &) {
                         notices += name == Notifications::collectionsDidChange;
                     });
    const auto creates = [&] { return int(server.requests("POST", "/api/collections").size()); };

    // A blank name is refused before anything is sent.
    EXPECT_FALSE(test::await(model->create(QStringLiteral("  \n "))));
    EXPECT_EQ(model->bannerMessage(), QStringLiteral("Collection name cannot be empty."));
    EXPECT_EQ(creates(), 0);

    server.once("POST", "/api/collections", [](const auto &) { return Reply::json(500, {{"message", "No room"}}); });
    EXPECT_FALSE(test::await(model->create(QStringLiteral("Clients"))));
    EXPECT_EQ(model->bannerMessage(), QStringLiteral("No room"));
    EXPECT_FALSE(model->isSaving());
    EXPECT_EQ(notices, 0);

    server.once("POST", "/api/collections", [](const auto &) {
        return Reply::json(200, {{"created", true}, {"collections", json::array({{{"uuid", "c-9"}, {"name", "Clients"}}})}});
    });
    EXPECT_TRUE(test::await(model->create(QStringLiteral("  Clients "))));
    const json body = server.requests("POST", "/api/collections").last().jsonBody();
    EXPECT_EQ(body.value("name", ""), "Clients");
    EXPECT_EQ(body.value("icon", ""), "fa-folder");
    EXPECT_EQ(body.value("color", ""), "slate");
    ASSERT_EQ(model->collections().size(), 1);
    EXPECT_EQ(model->collections().first().uuid, QStringLiteral("c-9"));
    EXPECT_FALSE(model->bannerMessage());
    EXPECT_TRUE(test::waitUntil([&] { return notices == 1; })) << "every collection view is told";
}

} // namespace
} // namespace quendel
