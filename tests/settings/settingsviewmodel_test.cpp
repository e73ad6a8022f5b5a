// The settings model against the stand-in's demo settings.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "core/clock.h"
#include "logcapture.h"
#include "session/workspacestore.h"
#include "settings/settingsviewmodel.h"
#include "standin/demosettings.h"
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

class SettingsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        store = std::make_unique<WorkspaceStore>(*client, settings);
        client->setWorkspaceContext(store.get());
        test::serveTwoWorkspaces(server);
        standin::installSettingsRoutes(server, demo);
        demo->setMemberOverrides(QStringLiteral("team-1"),
                                 {{"workspaceUUID", "team-1"},
                                  {"defaults", json::object()},
                                  {"overrides", {{"translation_language", "pt"}, {"auto_translate", true}}},
                                  {"effective", json::object()},
                                  {"inherited", {{"translation_language", false}, {"auto_translate", false}, {"auto_summary", true}}}});
        test::await(store->refresh(false));
        model = std::make_unique<SettingsViewModel>(*client, *store, clock);
    }

    void selectTeam() { store->select(store->workspaces().last()); }

    json lastBody(const QByteArray &method, const QByteArray &path) const
    {
        const auto requests = server.requests(method, path);
        return requests.isEmpty() ? json() : requests.last().jsonBody();
    }

    int count(const QByteArray &method, const QByteArray &path) const { return int(server.requests(method, path).size()); }

    void editFirstName(const QString &name)
    {
        SettingsDraft draft = model->draft();
        draft.firstName = name;
        model->setDraft(draft);
    }

    standin::StandinServer server;
    std::shared_ptr<standin::DemoSettings> demo = std::make_shared<standin::DemoSettings>(QStringLiteral("us"));
    test::FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QTemporaryDir directory;
    QSettings settings{directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<WorkspaceStore> store;
    ManualClock clock;
    std::unique_ptr<SettingsViewModel> model;
};

TEST_F(SettingsViewModelTest, ALoadedDraftEqualsItsOriginalAndWhiteSpaceOrCanonicalFormsSendNothing)
{
    test::await(model->load());
    ASSERT_TRUE(model->hasSettings());
    EXPECT_EQ(model->draft().firstName, QStringLiteral("Demo"));
    EXPECT_FALSE(model->hasChanges());

    editFirstName(QStringLiteral("  Demo \n"));
    EXPECT_FALSE(model->hasChanges());
    test::await(model->save());
    EXPECT_EQ(count("POST", "/v1/settings"), 0);

    // A stored precomposed "é" and the same letter typed with a combining accent.
    demo->saveReply([] {
        standin::RecordedRequest request;
        request.body = R"({"first_name":"Ren\u00e9"})";
        return request;
    }());
    test::await(model->load());
    editFirstName(QStringLiteral("Rene\u0301"));
    EXPECT_FALSE(model->hasChanges());
    test::await(model->save());
    EXPECT_EQ(count("POST", "/v1/settings"), 0);
}

TEST_F(SettingsViewModelTest, ASaveSendsTheDraftWithoutLanguageAndTheRegionOnlyWhenChosen)
{
    const struct {
        const char *name;
        json storedRegion; // null: the reply has no "data_region"
        std::optional<QString> chosenRegion;
        std::optional<std::string> sentRegion;
    } cases[] = {
        {"a reply without a region", nullptr, std::nullopt, std::nullopt},
        {"a reply of us", "us", std::nullopt, std::nullopt},
        {"us chosen after a reply of eu", "eu", QStringLiteral("us"), "us"},
        {"spaces around the loaded region", "eu", QStringLiteral(" eu "), std::nullopt},
    };
    for (const auto &testCase : cases) {
        server.clearRequests();
        server.once("GET", "/v1/settings", [&](const auto &) {
            json body = demo->state();
            if (testCase.storedRegion.is_null())
                body["preferences"].erase("data_region");
            else
                body["preferences"]["data_region"] = testCase.storedRegion;
            body["preferences"]["translation_language"] = nullptr;
            return Reply::json(200, body);
        });
        test::await(model->load());
        editFirstName(QStringLiteral("Grace"));
        if (testCase.chosenRegion) {
            SettingsDraft draft = model->draft();
            draft.dataRegion = *testCase.chosenRegion;
            model->setDraft(draft);
        }
        test::await(model->save());
        const json body = lastBody("POST", "/v1/settings");
        ASSERT_TRUE(body.is_object()) << testCase.name;
        EXPECT_EQ(body["first_name"], "Grace") << testCase.name;
        for (const char *key : {"email", "last_name", "auto_translate", "auto_summary", "subscribe"})
            EXPECT_TRUE(body.contains(key)) << testCase.name << ": " << key;
        EXPECT_TRUE(body.contains("translation_language") && body["translation_language"].is_null()) << testCase.name;
        EXPECT_FALSE(body.contains("language")) << testCase.name;
        if (testCase.sentRegion)
            EXPECT_EQ(body.value("data_region", json()), *testCase.sentRegion) << testCase.name;
        else
            EXPECT_FALSE(body.contains("data_region")) << testCase.name;
        editFirstName(QStringLiteral("Demo"));
        test::await(model->save());
    }
}

TEST_F(SettingsViewModelTest, ASuccessfulSaveTakesTheServiceValuesAndConfirmsForThreeSecondsAfterTheLatest)
{
    test::await(model->load());
    // The service tidies the name it stores.
    server.on("POST", "/v1/settings", [this](const standin::RecordedRequest &request) {
        standin::RecordedRequest tidied = request;
        json body = request.jsonBody();
        body["first_name"] = body["first_name"].get<std::string>() + " (saved)";
        tidied.body = QByteArray::fromStdString(body.dump());
        return demo->saveReply(tidied);
    });
    editFirstName(QStringLiteral("Grace"));
    test::await(model->save());
    EXPECT_EQ(model->draft().firstName, QStringLiteral("Grace (saved)"));
    EXPECT_FALSE(model->hasChanges());
    EXPECT_EQ(model->settingsSaveConfirmation(), QStringLiteral("Settings saved"));

    clock.advance(std::chrono::seconds(2));
    editFirstName(QStringLiteral("Ada"));
    test::await(model->save());
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(model->settingsSaveConfirmation(), QStringLiteral("Settings saved")) << "the first timer no longer counts";
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(model->settingsSaveConfirmation().has_value());
    clock.advance(std::chrono::milliseconds(2));
    EXPECT_TRUE(test::waitUntil([&] { return !model->settingsSaveConfirmation(); }));
}

TEST_F(SettingsViewModelTest, AFailedSaveKeepsTheEditsLogsOnceAndCanBeRepeated)
{
    test::await(model->load());
    test::LogCapture log;
    server.once("POST", "/v1/settings", Reply::json(422, {{"message", "  That e-mail is taken.\n"}}));
    SettingsDraft draft = model->draft();
    draft.email = QStringLiteral("taken@example.invalid");
    model->setDraft(draft);
    test::await(model->save());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("That e-mail is taken."));
    EXPECT_EQ(model->draft().email, QStringLiteral("taken@example.invalid"));
    EXPECT_TRUE(model->hasChanges());
    EXPECT_FALSE(model->isSavingSettings());
    const QStringList lines = log.linesContaining(QStringLiteral("Failed to save settings: That e-mail is taken."));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("[settings]"))) << lines.first().toStdString();

    test::await(model->save());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(demo->state()["profile"]["email"], "taken@example.invalid");
}

TEST_F(SettingsViewModelTest, AFailedLoadAfterAGoodOneKeepsTheSettingsWithTheError)
{
    test::await(model->load());
    server.once("GET", "/v1/settings", Reply::json(503, {{"message", "Maintenance"}}));
    test::await(model->load());
    EXPECT_TRUE(model->hasSettings());
    EXPECT_EQ(model->draft().firstName, QStringLiteral("Demo"));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Maintenance"));
    EXPECT_FALSE(model->isLoading());
}

TEST_F(SettingsViewModelTest, AutomationFollowsTheSelectedWorkspace)
{
    test::await(model->load());
    EXPECT_EQ(model->workspaceAutomationDraft(), WorkspaceAutomationDraft{});
    EXPECT_EQ(count("GET", "/v1/workspaces/{id}/member-overrides"), 0) << "the personal workspace asks nothing";

    selectTeam();
    test::await(model->loadWorkspaceAutomation());
    const auto requests = server.requests("GET", "/v1/workspaces/{id}/member-overrides");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().pathParams.value(QStringLiteral("id")), QStringLiteral("team-1"));
    EXPECT_EQ(requests.first().header("X-Workspace-UUID"), "team-1");
    EXPECT_EQ(model->workspaceAutomationDraft(),
              (WorkspaceAutomationDraft{QStringLiteral("pt"), WorkspaceBooleanOverride::Enabled, WorkspaceBooleanOverride::Inherit}));

    // A reply that arrives after the user went back to the personal workspace is dropped.
    auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/workspaces/{id}/member-overrides", [gate, this](const standin::RecordedRequest &r) {
        return demo->memberOverridesReply(r).heldBy(gate);
    });
    auto loading = model->loadWorkspaceAutomation();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    store->select(store->workspaces().first());
    test::await(model->loadWorkspaceAutomation());
    EXPECT_EQ(model->workspaceAutomationDraft(), WorkspaceAutomationDraft{});
    gate->release();
    test::await(std::move(loading));
    EXPECT_EQ(model->workspaceAutomationDraft(), WorkspaceAutomationDraft{});
    EXPECT_FALSE(model->isLoadingWorkspaceAutomation());
}

TEST_F(SettingsViewModelTest, AnAutomationFailureIsLoggedUnderWorkspace)
{
    selectTeam();
    test::LogCapture log;
    server.once("GET", "/v1/workspaces/{id}/member-overrides", Reply::json(500, {{"message", "No overrides"}}));
    test::await(model->load());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("No overrides"));
    EXPECT_TRUE(model->hasSettings()) << "the settings loaded before stay";
    const QStringList lines =
        log.linesContaining(QStringLiteral("Failed to load Organization Workspace automation settings: No overrides"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("[workspace]")));
}

QStringList codes(const QList<SettingsPickerOption> &options)
{
    QStringList list;
    for (const auto &option : options)
        list.append(option.code);
    return list;
}

TEST_F(SettingsViewModelTest, LanguageAndRegionOptions)
{
    EXPECT_EQ(model->languageOptions(), (QList<SettingsPickerOption>{{QStringLiteral("en"), QStringLiteral("English")}}));
    EXPECT_EQ(codes(model->regionOptions()), (QStringList{QStringLiteral("us"), QStringLiteral("eu")}));

    const struct {
        const char *name;
        json languages;
        json regions;
        QStringList languageCodes;
        QStringList regionCodes;
    } cases[] = {
        {"an empty map and an unknown draft code", json::object(), {{"eu", "Europe"}, {"ap", "Asia"}},
         {QStringLiteral("zz")}, {QStringLiteral("eu"), QStringLiteral("ap")}},
        {"sorted by label ignoring case", {{"a", "banana"}, {"b", "Apple"}, {"c", "cherry"}},
         {{"ap", "Asia"}, {"eu", "Europe"}, {"us", "United States"}},
         {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("zz")},
         {QStringLiteral("us"), QStringLiteral("eu"), QStringLiteral("ap")}},
    };
    for (const auto &testCase : cases) {
        server.once("GET", "/v1/settings", [&](const auto &) {
            json body = demo->state();
            body["options"] = {{"languages", testCase.languages}, {"data_regions", testCase.regions}};
            body["preferences"]["translation_language"] = "zz";
            return Reply::json(200, body);
        });
        test::await(model->load());
        EXPECT_EQ(codes(model->languageOptions()), testCase.languageCodes) << testCase.name;
        EXPECT_EQ(codes(model->regionOptions()), testCase.regionCodes) << testCase.name;
    }
    EXPECT_EQ(model->languageOptions().last().label, QStringLiteral("zz")) << "an unknown code is labelled with itself";
}

TEST_F(SettingsViewModelTest, UnlinkReplacesTheConnectionsAndRunsOneAtATime)
{
    // Without settings only the status line changes.
    test::await(model->unlink(SettingsOAuthProvider::Telegram));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("This sign-in method is not linked."));
    test::await(model->unlink(SettingsOAuthProvider::Apple));
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Apple unlinked."));
    EXPECT_FALSE(model->hasSettings());

    demo = std::make_shared<standin::DemoSettings>();
    standin::installSettingsRoutes(server, demo);
    test::await(model->load());
    ASSERT_EQ(model->isLinked(SettingsOAuthProvider::Google), true);
    auto gate = std::make_shared<standin::Gate>();
    server.once("POST", "/v1/settings/oauth/unlink",
                [gate, this](const standin::RecordedRequest &r) { return demo->unlinkReply(r).heldBy(gate); });
    server.clearRequests();
    auto first = model->unlink(SettingsOAuthProvider::Google);
    test::await(model->unlink(SettingsOAuthProvider::Apple));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_EQ(model->unlinkingProvider(), SettingsOAuthProvider::Google);
    gate->release();
    test::await(std::move(first));
    EXPECT_EQ(count("POST", "/v1/settings/oauth/unlink"), 1);
    EXPECT_EQ(lastBody("POST", "/v1/settings/oauth/unlink"), json({{"provider", "google"}}));
    EXPECT_EQ(model->isLinked(SettingsOAuthProvider::Google), false);
    EXPECT_EQ(model->statusMessage(), QStringLiteral("Google unlinked."));

    // Apple is now the last sign-in method: the service refuses.
    test::await(model->unlink(SettingsOAuthProvider::Apple));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("You cannot unlink your last sign-in method."));
    EXPECT_EQ(model->isLinked(SettingsOAuthProvider::Apple), true);
}

TEST_F(SettingsViewModelTest, ResetReturnsToTheInitialState)
{
    test::await(model->load());
    editFirstName(QStringLiteral("Grace"));
    test::await(model->save());
    model->reset();
    EXPECT_FALSE(model->hasSettings());
    EXPECT_EQ(model->draft(), SettingsDraft{});
    EXPECT_EQ(model->draft().dataRegion, QStringLiteral("eu"));
    EXPECT_EQ(model->settingsSaveConfirmation(), std::nullopt);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(model->selectedCalendarHashes().isEmpty());
}

} // namespace
} // namespace quendel
