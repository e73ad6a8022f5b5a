// The collection editor over the collections model, against the stand-in service.

#include "collections/collectioneditortile.h"
#include "collections/collectioneditorview.h"
#include "collections/collectionsviewmodel.h"
#include "collectionsfixture.h"
#include "standin/gate.h"
#include "testsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace quendel {
namespace {

using nlohmann::json;
using standin::Reply;

constexpr char createRoute[] = "/api/collections";
constexpr char editRoute[] = "/api/collections/{id}";

// `canEdit` left out means that the service said nothing about it, which is not the same as false:
// only the refused edit passes false.
TranscriptCollection stored(const char *icon, const char *color, std::optional<bool> canEdit = std::nullopt)
{
    TranscriptCollection collection;
    collection.uuid = QStringLiteral("c-1");
    collection.name = QStringLiteral("Clients");
    collection.icon = QString::fromUtf8(icon);
    collection.color = QString::fromUtf8(color);
    collection.canEdit = canEdit;
    return collection;
}

// Returns every chosen tile's value, so comparing with a list of one checks both the choice and
// that no second tile is still marked.
QStringList chosen(const QList<CollectionEditorTile *> &tiles)
{
    QStringList values;
    for (const CollectionEditorTile *tile : tiles)
        if (tile->isChosen())
            values << tile->value();
    return values;
}

class CollectionEditorViewTest : public test::CollectionsFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the client and the store that the model is built on.
        CollectionsFixture::SetUp();
        model = std::make_unique<CollectionsViewModel>(*client, *store, clock);
        window.resize(800, 600);
        window.show();
    }

    void TearDown() override
    {
        // The sheet refers to the model, and the model to the client and store, so they go in that
        // order. The `QPointer` is null when the sheet is already gone, and deleting null does
        // nothing.
        delete editor.data();
        model.reset();
        CollectionsFixture::TearDown();
    }

    // Without a collection the sheet creates one, with a collection it edits it. The previous
    // sheet is deleted first, so a pointer from an earlier call must not be used after the next
    // one.
    CollectionEditorView *open(std::optional<TranscriptCollection> collection = std::nullopt)
    {
        delete editor.data();
        editor = new CollectionEditorView(CollectionEditorDraft{QUuid::createUuid(), std::move(collection)}, *model,
                                          &window);
        editor->setWindowModality(Qt::WindowModal);
        // `QDialog::open` returns at once, unlike `exec`, so the test can go on to work the sheet
        // while it is up.
        editor->open();
        return editor;
    }

    /// Holds every create at the service until the gate opens.
    std::shared_ptr<standin::Gate> holdCreates()
    {
        // Shared between the handler and the test, so it lives as long as either needs it.
        auto gate = std::make_shared<standin::Gate>();
        server.on("POST", createRoute, [gate](const auto &) {
            return Reply::json(200, {{"collections", json::array({{{"uuid", "c-9"}, {"name", "New"}}})}}).heldBy(gate);
        });
        return gate;
    }

    QWidget window;
    std::unique_ptr<CollectionsViewModel> model;
    QPointer<CollectionEditorView> editor;
};

TEST_F(CollectionEditorViewTest, ANewCollectionStartsBlankOnTheFolderAndSlateWithSaveWaitingForAName)
{
    CollectionEditorView *view = open();
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Create Collection"));
    EXPECT_EQ(view->width(), 420);
    EXPECT_TRUE(view->nameField()->text().isEmpty());
    EXPECT_EQ(chosen(view->iconTiles()), QStringList{QStringLiteral("fa-folder")});
    EXPECT_EQ(chosen(view->colorTiles()), QStringList{QStringLiteral("slate")});
    // These two stop the test on a short list, since the checks below reach icon tile 8 and colour
    // tile 11 by index.
    ASSERT_EQ(view->iconTiles().size(), 32);
    ASSERT_EQ(view->colorTiles().size(), 16);
    EXPECT_EQ(view->iconTiles()[1]->toolTip(), QStringLiteral("Open folder"));
    EXPECT_EQ(view->iconTiles()[1]->accessibleName(), QStringLiteral("Open folder"));
    EXPECT_EQ(view->colorTiles()[11]->toolTip(), QStringLiteral("Sky"));
    EXPECT_EQ(view->iconTiles()[0]->size(), QSize(36, 36));
    // Eight to a row.
    EXPECT_EQ(view->iconTiles()[7]->y(), view->iconTiles()[0]->y());
    EXPECT_GT(view->iconTiles()[8]->y(), view->iconTiles()[7]->y());
    EXPECT_FALSE(view->bannerLabel()->isVisible());

    EXPECT_FALSE(view->saveButton()->isEnabled());
    // Spaces and a line break alone do not count as a name.
    view->nameField()->setText(QStringLiteral(" \n "));
    EXPECT_FALSE(view->saveButton()->isEnabled());
    // Return reaches the sheet without going through the disabled button, so it needs its own
    // guard. The request count at the end shows that it sent nothing.
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    view->nameField()->setText(QStringLiteral(" a"));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    // The fixture clears the requests of its own set-up, so zero covers everything done since the
    // sheet opened.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CollectionEditorViewTest, EditingShowsTheStoredValuesAndSendsAnUnknownIconAndColourBackUnchanged)
{
    CollectionEditorView *known = open(stored("fa-star", "teal"));
    EXPECT_EQ(known->windowTitle(), QStringLiteral("Edit Collection"));
    EXPECT_EQ(known->nameField()->text(), QStringLiteral("Clients"));
    EXPECT_EQ(chosen(known->iconTiles()), QStringList{QStringLiteral("fa-star")});
    EXPECT_EQ(chosen(known->colorTiles()), QStringList{QStringLiteral("teal")});

    CollectionEditorView *view = open(stored("fa-x", "Mauve"));
    // No tile stands for these values, so none is marked, yet the draft still holds both strings
    // and a save sends them.
    EXPECT_TRUE(chosen(view->iconTiles()).isEmpty());
    EXPECT_TRUE(chosen(view->colorTiles()).isEmpty());
    server.on("PATCH", editRoute, Reply::json(200, {{"collections", json::array({{{"uuid", "c-1"}, {"name", "Clients"}}})}}));
    // The spy is in place before the click, so the signal can't slip past it.
    QSignalSpy closed(view, &QDialog::finished);
    view->saveButton()->click();
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_EQ(closed.first().first().toInt(), int(QDialog::Accepted));
    // An edit sends all three fields, changed or not. Had the unknown values been replaced by the
    // folder and slate fallbacks, saving would have overwritten what was stored.
    EXPECT_EQ(server.requests("PATCH", editRoute).last().jsonBody(),
              (json{{"name", "Clients"}, {"icon", "fa-x"}, {"color", "Mauve"}}));
}

TEST_F(CollectionEditorViewTest, ChoosingTilesChangesWhatIsSent)
{
    CollectionEditorView *view = open();
    view->nameField()->setText(QStringLiteral("Launch"));
    // Positions in the editor's order: icon 18 is the rocket and colour 2 is rose, as the next two
    // checks confirm.
    view->iconTiles()[18]->click();
    view->colorTiles()[2]->click();
    EXPECT_EQ(chosen(view->iconTiles()), QStringList{QStringLiteral("fa-rocket")});
    EXPECT_EQ(chosen(view->colorTiles()), QStringList{QStringLiteral("rose")});
    auto gate = holdCreates();
    // Opened before anything is sent, so the create is answered without a wait; only the canned
    // answer is wanted here.
    gate->release();
    QSignalSpy closed(view, &QDialog::finished);
    view->saveButton()->click();
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_EQ(server.requests("POST", createRoute).last().jsonBody(),
              (json{{"name", "Launch"}, {"icon", "fa-rocket"}, {"color", "rose"}}));
}

TEST_F(CollectionEditorViewTest, ReturnSavesOnceWhenIdleAndNothingWhileSaving)
{
    CollectionEditorView *view = open();
    view->nameField()->setText(QStringLiteral("New"));
    auto gate = holdCreates();
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    // Once the create is held at the service, the save is surely under way and can't finish before
    // the gate opens.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(model->isSaving());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    QTest::keyClick(view->nameField(), Qt::Key_Return);
    // Gives a wrongly sent second create time to reach the service before the count is read.
    test::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests("POST", createRoute).size(), 1);
    QSignalSpy closed(view, &QDialog::finished);
    gate->release();
    ASSERT_TRUE(closed.wait(10000));
    // Counted again after the sheet has closed: the Returns pressed during the save were dropped,
    // not kept for later.
    EXPECT_EQ(server.requests("POST", createRoute).size(), 1);
}

TEST_F(CollectionEditorViewTest, ARefusedEditKeepsTheSheetOpenUnderThePermissionBanner)
{
    CollectionEditorView *view = open(stored("fa-folder", "slate", false));
    // A click on a disabled button does nothing, so the banner below also proves that Save stays
    // enabled without the permission. The refusal comes from the application itself, as no request
    // leaves it.
    view->saveButton()->click();
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->bannerLabel()->isVisible());
    EXPECT_EQ(view->bannerLabel()->text(),
              QStringLiteral("Only the collection owner or an allowed workspace role can edit this collection."));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CollectionEditorViewTest, CancelAndCloseDuringASaveSendNothingMoreWhileTheSaveFinishesInTheModel)
{
    for (const bool useCloseButton : {false, true}) {
        SCOPED_TRACE(useCloseButton ? "close button" : "Cancel");
        // Each pass starts from an empty request log and a reset model; otherwise the counts of
        // one at the end would include the first pass.
        server.clearRequests();
        model->reset();
        CollectionEditorView *view = open();
        view->nameField()->setText(QStringLiteral("New"));
        auto gate = holdCreates();
        view->saveButton()->click();
        ASSERT_TRUE(gate->waitUntilHeld(1));
        QSignalSpy closed(view, &QDialog::finished);
        (useCloseButton ? view->closeButton() : view->cancelButton())->click();
        // Asserted with no wait in between: the sheet closes within the click, while its create is
        // still held.
        ASSERT_EQ(closed.size(), 1);
        EXPECT_EQ(closed.first().first().toInt(), int(QDialog::Rejected));
        gate->release();
        // The model runs the save, so it goes on after the sheet has been rejected and adds the
        // one collection the service returns.
        ASSERT_TRUE(test::waitUntil([&] { return !model->isSaving(); }));
        EXPECT_EQ(model->collections().size(), 1) << "the save finished in the model";
        EXPECT_EQ(server.requestCount(), 1);
    }
}

TEST_F(CollectionEditorViewTest, AFailuresBannerStaysInItsSheetUntilTheNextEdit)
{
    // Only one create is refused; the sheet opened later sends none.
    server.once("POST", createRoute, Reply::json(500, {{"message", "No room for more collections"}}));
    CollectionEditorView *first = open();
    first->nameField()->setText(QStringLiteral("New"));
    first->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return model->bannerMessage().has_value(); }));
    EXPECT_TRUE(first->isVisible());
    first->reject();
    // Three seconds after the failure the model still holds its message, so the second sheet finds
    // it on opening. Three more, six in all, are past its life.
    clock.advance(std::chrono::seconds(3));

    CollectionEditorView *second = open();
    EXPECT_TRUE(second->bannerLabel()->isVisible());
    EXPECT_EQ(second->bannerLabel()->text(), QStringLiteral("No room for more collections"));
    // The model's message fades; the open sheet keeps telling why nothing was saved.
    clock.advance(std::chrono::seconds(3));
    EXPECT_FALSE(model->bannerMessage().has_value());
    EXPECT_TRUE(second->bannerLabel()->isVisible());
    // Real key presses, so the text changes the way a user would change it.
    QTest::keyClicks(second->nameField(), QStringLiteral("x"));
    EXPECT_FALSE(second->bannerLabel()->isVisible()) << "the next edit puts it away";
}

} // namespace
} // namespace quendel
