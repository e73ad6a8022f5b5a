// The collection-sorting settings block against the stand-in service.

#include "collections/collectionsortingsettingsview.h"
#include "collectionsfixture.h"
#include "standin/gate.h"
#include "testsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;
using Picker = CollectionSortingSettingsView::Picker;

constexpr char settingsRoute[] = "/v1/collection-sorting/settings";

json values(bool sort, bool sharing, const char *review)
{
    return {{"auto_sort_collections", sort}, {"auto_sort_allow_sharing", sharing}, {"auto_sort_review_mode", review}};
}

Reply settingsReply(bool organization, json settings, json inherited = {{"auto_sort_collections", false},
                                                                        {"auto_sort_allow_sharing", false},
                                                                        {"auto_sort_review_mode", false}})
{
    return Reply::json(200, {{"is_organization", organization},
                             {"settings", std::move(settings)},
                             {"defaults", values(true, false, "manual_only")},
                             {"inherited", std::move(inherited)}});
}

QStringList optionCodes(const QComboBox *combo)
{
    QStringList codes;
    for (int index = 0; index < combo->count(); ++index)
        codes << combo->itemData(index).toString();
    return codes;
}

class CollectionSortingSettingsViewTest : public test::CollectionsFixture {
protected:
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        notices = listenForCollectionChanges(&receiver);
    }

    void TearDown() override
    {
        view.reset();
        CollectionsFixture::TearDown();
    }

    /// Shows a new view and waits for its first load.
    void showView()
    {
        view = std::make_unique<CollectionSortingSettingsView>(*client);
        QSignalSpy settled(view.get(), &CollectionSortingSettingsView::settled);
        view->show();
        ASSERT_TRUE(settled.wait(10000));
    }

    /// Picks `value` as the user would.
    void pick(Picker picker, const QString &value)
    {
        QComboBox *combo = view->picker(picker);
        const int index = combo->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }

    /// Picks `value` and waits for its save when one starts.
    void choose(Picker picker, const QString &value)
    {
        QSignalSpy settled(view.get(), &CollectionSortingSettingsView::settled);
        ASSERT_NO_FATAL_FAILURE(pick(picker, value));
        if (view->isSaving()) {
            ASSERT_TRUE(settled.wait(10000));
        }
    }

    int patches() const { return requestCount("PATCH", settingsRoute); }
    int noticesAfterEvents()
    {
        test::processEventsFor(std::chrono::milliseconds(30));
        return int(notices->senders.size());
    }

    QObject receiver;
    std::shared_ptr<NoticeLog> notices;
    std::unique_ptr<CollectionSortingSettingsView> view;
};

TEST_F(CollectionSortingSettingsViewTest, APersonalWorkspaceOffersNoOrganizationDefaultAndAnInheritedValueShowsNoOption)
{
    server.on("GET", settingsRoute,
              settingsReply(false, values(true, false, "always"),
                            {{"auto_sort_collections", false}, {"auto_sort_allow_sharing", true}, {"auto_sort_review_mode", false}}));
    showView();
    EXPECT_EQ(optionCodes(view->picker(Picker::Enabled)), (QStringList{QStringLiteral("on"), QStringLiteral("off")}));
    EXPECT_EQ(optionCodes(view->picker(Picker::Sharing)), (QStringList{QStringLiteral("off"), QStringLiteral("on")}));
    EXPECT_EQ(optionCodes(view->picker(Picker::Review)),
              (QStringList{QStringLiteral("manual_only"), QStringLiteral("always"), QStringLiteral("never")}));
    EXPECT_EQ(view->selection(Picker::Sharing), QStringLiteral("inherit"));
    EXPECT_EQ(view->picker(Picker::Sharing)->currentIndex(), -1);
    EXPECT_EQ(view->picker(Picker::Review)->currentText(), QStringLiteral("Always"));
    EXPECT_FALSE(view->organizationDefaultLabel()->isVisible());
}

TEST_F(CollectionSortingSettingsViewTest, ATeamWorkspaceOffersTheDefaultAndSendsNullForIt)
{
    selectTeam();
    server.on("GET", settingsRoute,
              settingsReply(true, values(true, false, "manual_only"),
                            {{"auto_sort_collections", true}, {"auto_sort_allow_sharing", false}, {"auto_sort_review_mode", false}}));
    server.on("PATCH", settingsRoute, settingsReply(true, values(false, false, "manual_only")));
    showView();
    EXPECT_EQ(optionCodes(view->picker(Picker::Enabled)).first(), QStringLiteral("inherit"));
    EXPECT_EQ(view->picker(Picker::Enabled)->currentText(), QStringLiteral("Use organization default"));
    EXPECT_TRUE(view->organizationDefaultLabel()->isVisible());
    EXPECT_EQ(view->organizationDefaultLabel()->text(), QStringLiteral("Organization default: On"));

    choose(Picker::Sharing, QStringLiteral("inherit"));
    const auto sent = server.requests("PATCH", settingsRoute);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.last().jsonBody(), (json{{"auto_sort_collections", nullptr},
                                            {"auto_sort_allow_sharing", nullptr},
                                            {"auto_sort_review_mode", "manual_only"}}));
    EXPECT_EQ(sent.last().header("X-Workspace-UUID"), QByteArray("team-1"));
    EXPECT_EQ(view->selection(Picker::Enabled), QStringLiteral("off")) << "the answer is applied";
}

TEST_F(CollectionSortingSettingsViewTest, OneChangeSendsOnePatchTheSameValueNothingAndAnUnknownModeGoesBackUnchanged)
{
    server.on("GET", settingsRoute, settingsReply(false, values(false, false, "weekly")));
    server.on("PATCH", settingsRoute, settingsReply(false, values(true, false, "weekly")));
    showView();
    EXPECT_EQ(view->selection(Picker::Review), QStringLiteral("weekly"));
    EXPECT_EQ(view->picker(Picker::Review)->currentIndex(), -1);

    choose(Picker::Enabled, QStringLiteral("off"));
    EXPECT_EQ(patches(), 0);
    choose(Picker::Enabled, QStringLiteral("on"));
    ASSERT_EQ(patches(), 1);
    EXPECT_EQ(server.requests("PATCH", settingsRoute).last().jsonBody(),
              (json{{"auto_sort_collections", true}, {"auto_sort_allow_sharing", false}, {"auto_sort_review_mode", "weekly"}}));
    EXPECT_FALSE(view->savingLabel()->isVisible());
    ASSERT_EQ(noticesAfterEvents(), 1);
    EXPECT_EQ(notices->senders.first(), nullptr);
}

TEST_F(CollectionSortingSettingsViewTest, ChangesWhileSavingGoOutTogetherInOneSaveAfterItWithThePickersStillUsable)
{
    server.on("GET", settingsRoute, settingsReply(false, values(false, false, "manual_only")));
    // The service takes what it is sent; the first save waits at the gate.
    auto gate = std::make_shared<standin::Gate>();
    server.on("PATCH", settingsRoute,
              [gate](const auto &request) { return settingsReply(false, request.jsonBody()).heldBy(gate); });
    showView();
    QSignalSpy settled(view.get(), &CollectionSortingSettingsView::settled);
    pick(Picker::Enabled, QStringLiteral("on"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(view->isSaving());
    EXPECT_TRUE(view->savingLabel()->isVisible());
    for (const Picker picker : {Picker::Enabled, Picker::Sharing, Picker::Review})
        EXPECT_TRUE(view->picker(picker)->isEnabled()) << "a picker the user is on keeps the keyboard";
    pick(Picker::Sharing, QStringLiteral("on"));
    pick(Picker::Review, QStringLiteral("never"));
    EXPECT_EQ(view->picker(Picker::Review)->currentText(), QStringLiteral("Never"));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(patches(), 1) << "saves never overlap";

    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !view->isSaving(); }));
    EXPECT_EQ(settled.size(), 1) << "settled once, after the last save";
    const auto sent = server.requests("PATCH", settingsRoute);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].jsonBody(), values(true, false, "manual_only"));
    EXPECT_EQ(sent[1].jsonBody(), values(true, true, "never"));
    for (const auto &[picker, shown] : {std::pair{Picker::Enabled, "On"}, {Picker::Sharing, "On"}, {Picker::Review, "Never"}})
        EXPECT_EQ(view->picker(picker)->currentText(), QString::fromLatin1(shown));
    EXPECT_EQ(view->response()->settings.autoSortReviewMode, QStringLiteral("never"));
    EXPECT_EQ(noticesAfterEvents(), 2);
}

TEST_F(CollectionSortingSettingsViewTest, AFailurePutsEveryPickerBackChangesMadeWhileItRanToo)
{
    server.on("GET", settingsRoute, settingsReply(false, values(false, false, "manual_only")));
    auto gate = std::make_shared<standin::Gate>();
    server.on("PATCH", settingsRoute, [gate](const auto &) { return Reply::json(500, {{"message", "Down"}}).heldBy(gate); });
    showView();
    QSignalSpy settled(view.get(), &CollectionSortingSettingsView::settled);
    pick(Picker::Enabled, QStringLiteral("on"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    pick(Picker::Sharing, QStringLiteral("on"));
    EXPECT_EQ(view->selection(Picker::Sharing), QStringLiteral("on"));

    gate->release();
    ASSERT_TRUE(settled.wait(10000));
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(patches(), 1);
    EXPECT_FALSE(view->isSaving());
    EXPECT_EQ(view->selection(Picker::Enabled), QStringLiteral("off"));
    EXPECT_EQ(view->picker(Picker::Enabled)->currentText(), QStringLiteral("Off"));
    EXPECT_EQ(view->selection(Picker::Sharing), QStringLiteral("off"));
    EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("Could not save sorting preferences. Please try again."));
    EXPECT_TRUE(view->errorLabel()->isVisible());
    EXPECT_FALSE(view->tryAgainButton()->isVisible()) << "the settings are still shown";
    EXPECT_EQ(noticesAfterEvents(), 0);
}

TEST_F(CollectionSortingSettingsViewTest, AWorkspaceSwitchDuringAHeldSaveTellsNobodyAndReloadsForTheNewWorkspace)
{
    server.on("GET", settingsRoute, settingsReply(false, values(false, false, "manual_only")));
    auto gate = std::make_shared<standin::Gate>();
    server.on("PATCH", settingsRoute, [gate](const auto &) {
        return settingsReply(false, values(true, false, "manual_only")).heldBy(gate);
    });
    showView();
    view->selectValue(Picker::Enabled, QStringLiteral("on"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    server.on("GET", settingsRoute, settingsReply(true, values(true, true, "always")));
    QSignalSpy settled(view.get(), &CollectionSortingSettingsView::settled);
    selectTeam();
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_FALSE(view->isSaving());
    EXPECT_FALSE(view->savingLabel()->isVisible());
    EXPECT_EQ(server.requests("GET", settingsRoute).last().header("X-Workspace-UUID"), QByteArray("team-1"));
    EXPECT_EQ(view->selection(Picker::Review), QStringLiteral("always"));
    gate->release();
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(view->selection(Picker::Review), QStringLiteral("always")) << "the dropped answer changed nothing";
    EXPECT_EQ(noticesAfterEvents(), 0);
}

TEST_F(CollectionSortingSettingsViewTest, ALoadFailureOffersTryAgain)
{
    server.once("GET", settingsRoute, Reply::json(500, {{"message", "Down"}}));
    showView();
    EXPECT_FALSE(view->response());
    EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("Could not load sorting preferences. Please try again."));
    EXPECT_TRUE(view->tryAgainButton()->isVisible());
    EXPECT_FALSE(view->picker(Picker::Enabled)->isVisible());

    server.on("GET", settingsRoute, settingsReply(false, values(true, false, "never")));
    QSignalSpy settled(view.get(), &CollectionSortingSettingsView::settled);
    view->tryAgainButton()->click();
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_TRUE(view->picker(Picker::Review)->isVisible());
    EXPECT_EQ(view->picker(Picker::Review)->currentText(), QStringLiteral("Never"));
    EXPECT_FALSE(view->errorLabel()->isVisible());
}

} // namespace
} // namespace quendel
