// Journeys through collections and automatic sorting in the running application against the
// stand-in's demo: a collection made and changed from the sidebar, the sorting review that comes
// up for the new transcript, and the sorting settings in the preferences.

#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "collections/collectioneditortile.h"
#include "collections/collectioneditorview.h"
#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsortingreview.h"
#include "collections/collectionsortingreviewpanel.h"
#include "collections/collectionsortingsettingsview.h"
#include "collections/collectionsviewmodel.h"
#include "realinput.h"
#include "screenshotfolder.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingssidebar.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "shelljourney.h"
#include "standin/demohostilenames.h"
#include "standin/demosorting.h"
#include "testsupport.h"
#include "windowclick.h"
#include "windowmanager.h"
#include "collections/collectionsuggestionbutton.h"
#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/sortingreviewgate.h"
#include "window/transcriptcollectionchip.h"
#include "window/transcriptheaderview.h"
#include "collections/collectionsortingpresentation.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTest>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

using nlohmann::json;

// Every platform plugin except "offscreen" counts as a real display. The fixture uses this to skip
// screen photographs, and the window manager test to skip itself.
bool underRealX()
{
    return QGuiApplication::platformName() != QStringLiteral("offscreen");
}

class CollectionsJourney : public ShellJourney {
protected:
    void SetUp() override
    {
        ShellJourney::SetUp();
        // A fatal check in the base SetUp leaves only that function, so without this test the code
        // below would go on with an application that may not have started.
        if (HasFatalFailure())
            return;
        // The demo library, started two minutes ago: its newest transcript is in and waits to be sorted.
        sorting = standin::installDemoLibrary(server(), QDateTime::currentDateTimeUtc().addSecs(-120));
        sorting->proposeForLateDemoTranscript();
        await(controller().loadWorkspaceLibrary());
        // The sidebar fills after the load, so the tests begin only once a known collection has
        // its row; the row lookups would otherwise give -1.
        ASSERT_TRUE(waitUntil([&] { return collectionRow(QStringLiteral("Customers")) >= 0; }));
    }

    void TearDown() override
    {
        // The appearance is shared by the whole process, so a scheme set for a photograph must not
        // carry over into the next test.
        Theme::shared().appearance().setColorScheme(std::nullopt);
        ShellJourney::TearDown();
    }

    AccountViewController &controller() const { return *accountView()->controller(); }
    LibraryPanelView *panelView() const { return accountView()->findChild<LibraryPanelView *>(); }
    // The cast is unchecked: it holds only as long as the panel view's model is the
    // LibraryPanelModel itself, without a proxy in between.
    LibraryPanelModel &panelModel() const { return *static_cast<LibraryPanelModel *>(panelView()->model()); }

    /// The sidebar row of the collection named `name`, or -1.
    int collectionRow(const QString &name) const
    {
        LibraryPanelModel &model = panelModel();
        // Rows that hold no collection give null and are passed over. If two collections had the
        // same display name, the upper row would be returned.
        for (int row = 0; row < model.rowCount(); ++row)
            if (const TranscriptCollection *collection = model.collectionAt(row))
                if (collection->displayName() == name)
                    return row;
        return -1;
    }

    // Gives null when no row has the name, which the tests use as their wait condition. They look
    // the collection up again after a change instead of keeping the pointer.
    const TranscriptCollection *sidebarCollection(const QString &name) const
    {
        const int row = collectionRow(name);
        return row < 0 ? nullptr : panelModel().collectionAt(row);
    }

    CollectionEditorView *openEditor() const
    {
        CollectionEditorView *editor = nullptr;
        // The condition stores what it finds, so the last look is also the result: the editor, or
        // null when the wait runs out.
        waitUntil([&] {
            return (editor = qobject_cast<CollectionEditorView *>(visibleWindow(QStringLiteral("CollectionEditorView"))));
        });
        return editor;
    }

    /// Presses the "+" of the collections heading and waits for the editor.
    CollectionEditorView *createFromTheSidebar() const
    {
        LibraryPanelView *view = panelView();
        const int heading = panelModel().rowOf(LibraryPanelItemKind::CollectionsHeading);
        if (heading < 0)
            return nullptr;
        // The "+" has no widget of its own to click. Its place is worked out by the delegate from
        // the heading's row rectangle, and the click goes to the viewport at the centre of that
        // place.
        clickInWindow(view->viewport(), Qt::LeftButton, {},
                      LibraryPanelDelegate::createButtonRect(view->visualRect(panelModel().index(heading))).center());
        return openEditor();
    }

    CollectionSortingReview *shownReview() const
    {
        return qobject_cast<CollectionSortingReview *>(visibleWindow(QStringLiteral("CollectionSortingReview")));
    }

    /// The user turns to another application and back.
    void switchAwayAndBack()
    {
        // Only the application's signal is sent, inactive and then active; no window really loses
        // or gains activation. Whatever listens for the return runs, while the keyboard focus
        // stays where the test put it.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }

    /// Photographs the main window with `dialog` over it, light and dark, under a real X server.
    void photograph(QWidget *dialog, const QString &name)
    {
        if (!underRealX())
            return;
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            Theme::shared().appearance().setColorScheme(scheme);
            processEventsFor(300ms);
            // The union of both frames keeps a dialog that reaches past the main window whole in
            // the picture. A window at (0,0) of 1000x700 and a dialog at (900,100) of 300x200 give
            // an area of 1200x700.
            const QRect area = app().mainWindow()->frameGeometry().united(dialog->frameGeometry());
            // Window 0 stands for the whole screen, so this picture shows the dialog as it lies
            // over the main window. The dialog's own grab further down draws that widget alone,
            // which is why two files are saved for a scheme, such as
            // "journey-sorting-review-dark.png" and "sorting-review-dark.png".
            const QPixmap shot =
                app().mainWindow()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
            EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/journey-") + name + suffix));
            EXPECT_TRUE(dialog->grab().save(screenshotFolder() + QStringLiteral("/") + name + suffix));
        }
        // Lifts the forced scheme, so the rest of the test runs as it did before the photographs.
        Theme::shared().appearance().setColorScheme(std::nullopt);
    }

    // Kept so that a test can add further proposals after SetUp has made the first.
    std::shared_ptr<standin::DemoSorting> sorting;
};

// Follows one collection through its life: created with a POST, edited with a PATCH, then given a
// transcript. After a change the test compares both the request the service received and what the
// sidebar shows, so a change that reaches only one of them fails.
TEST_F(CollectionsJourney, ACollectionIsMadeFromTheSidebarThenRenamedAndRecolouredWithScreenshots)
{
    // The "+" of the collections heading.
    LibraryPanelView *view = panelView();
    const int heading = panelModel().rowOf(LibraryPanelItemKind::CollectionsHeading);
    ASSERT_GE(heading, 0);
    const QRect plus = LibraryPanelDelegate::createButtonRect(view->visualRect(panelModel().index(heading)));
    clickInWindow(view->viewport(), Qt::LeftButton, {}, plus.center());
    CollectionEditorView *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Create Collection"));
    // Typing goes to the name at once.
    EXPECT_TRUE(waitUntil([&] { return editor->nameField()->hasFocus(); }));
    // SetUp left a proposal waiting, so one may well exist here. What must not happen is that it
    // is also presented as a review while the editor is open.
    EXPECT_FALSE(controller().sortingController().proposal() && accountView()->sortingReviewGate()->presentation().review())
        << "no review over the editor";
    QTest::keyClicks(editor->nameField(), QStringLiteral("Launch plans"));
    // Tiles are picked by position: icon 18 and colour 3 must come out as "fa-rocket" and "orange"
    // in the request below. Reordering either grid changes these expectations.
    clickInWindow(editor->iconTiles()[18]);
    clickInWindow(editor->colorTiles()[3]);
    photograph(editor, QStringLiteral("collection-editor"));
    clickInWindow(editor->saveButton());

    // The service has it, and the sidebar draws it with its icon and colour.
    ASSERT_TRUE(waitUntil([&] { return sidebarCollection(QStringLiteral("Launch plans")) != nullptr; }));
    const auto created = server().requests("POST", "/api/collections");
    ASSERT_EQ(created.size(), 1);
    // The whole body is compared, so a missing or an additional field fails as well as a wrong
    // value.
    EXPECT_EQ(created.last().jsonBody(), (json{{"name", "Launch plans"}, {"icon", "fa-rocket"}, {"color", "orange"}}));
    EXPECT_EQ(visibleWindow(QStringLiteral("CollectionEditorView")), nullptr);
    const int row = collectionRow(QStringLiteral("Launch plans"));
    // The sidebar has its own symbol names: the service's "fa-rocket" is drawn as "paperplane".
    EXPECT_EQ(panelModel().index(row).data(LibraryPanelModel::SymbolRole).toString(), QStringLiteral("paperplane"));
    EXPECT_EQ(sidebarCollection(QStringLiteral("Launch plans"))->color, QStringLiteral("orange"));
    // The collections model holds a list separate from the sidebar's, so its arrival is waited for
    // on its own.
    ASSERT_TRUE(waitUntil([&] { return controller().collectionsModel().collections().size() == 4; }));

    // Its context menu's "Collection settings" opens it for editing: a new name and colour.
    const QString uuid = sidebarCollection(QStringLiteral("Launch plans"))->uuid;
    // The row is brought into view first, because the click position is taken from its visible
    // rectangle.
    view->scrollTo(panelModel().index(row));
    // The function passed in works on the open menu. A fatal check inside it leaves only that
    // function, not the test.
    ASSERT_TRUE(clickOpeningMenu(view->viewport(), [&](QMenu *menu) {
        QAction *settingsItem = menu->findChild<QAction *>(QStringLiteral("collectionSettings"));
        ASSERT_NE(settingsItem, nullptr);
        EXPECT_TRUE(settingsItem->isEnabled());
        menu->setActiveAction(settingsItem);
        QTest::keyClick(menu, Qt::Key_Return);
    }, Qt::RightButton, view->visualRect(panelModel().index(row)).center()));
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Collection"));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Launch plans"));
    editor->nameField()->selectAll();
    QTest::keyClicks(editor->nameField(), QStringLiteral("Launches"));
    // Only the name and the colour are changed, yet the request below carries the icon too: an
    // edit sends all three fields.
    clickInWindow(editor->colorTiles()[13]);
    // Return in the name field saves, where the creation above used the button, so both ways are
    // covered.
    QTest::keyClick(editor->nameField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sidebarCollection(QStringLiteral("Launches")) != nullptr; }));
    const auto edited = server().requests("PATCH", "/api/collections/{id}");
    ASSERT_EQ(edited.size(), 1);
    EXPECT_EQ(edited.last().pathParams.value(QStringLiteral("id")), uuid);
    EXPECT_EQ(edited.last().jsonBody(), (json{{"name", "Launches"}, {"icon", "fa-rocket"}, {"color", "indigo"}}));
    EXPECT_EQ(sidebarCollection(QStringLiteral("Launches"))->color, QStringLiteral("indigo"));

    // A transcript's context menu files it in the new collection; the collections model, told by
    // the library, loads the list again.
    const int collectionLoads = int(server().requests("GET", "/v1/collections").size());
    const int transcriptRow = panelModel().rowOf(LibraryPanelItemKind::TranscriptRow);
    ASSERT_GE(transcriptRow, 0);
    view->scrollTo(panelModel().index(transcriptRow));
    // Right-clicked, the row opens its menu; the collection is chosen with a click where it shows.
    ASSERT_TRUE(clickOpeningMenu(view->viewport(), [&](QMenu *menu) {
        QAction *collectionItem = menu->findChild<QAction *>(QStringLiteral("collection:") + uuid);
        ASSERT_NE(collectionItem, nullptr);
        // It sits in the collections submenu, which opens first.
        auto *submenu = qobject_cast<QMenu *>(collectionItem->parent());
        ASSERT_NE(submenu, nullptr);
        // The submenu must hang directly in this menu, since its position is read from this menu's
        // own geometry on the next line.
        ASSERT_TRUE(menu->actions().contains(submenu->menuAction()));
        clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(submenu->menuAction()).center());
        ASSERT_TRUE(waitUntil([&] { return submenu->isVisible(); }));
        clickInWindow(submenu, Qt::LeftButton, {}, submenu->actionGeometry(collectionItem).center());
    }, Qt::RightButton, view->visualRect(panelModel().index(transcriptRow)).center()));
    ASSERT_TRUE(waitUntil([&] { return !server().requests("POST", "/api/transcript/{id}/collections").isEmpty(); }));
    EXPECT_EQ(server().requests("POST", "/api/transcript/{id}/collections").last().jsonBody().value("collection_uuid", ""),
              uuid.toStdString());
    EXPECT_TRUE(waitUntil([&] {
        return int(server().requests("GET", "/v1/collections").size()) >= collectionLoads + 2
            && !controller().collectionsModel().isLoading();
    })) << "the list model and the collections model both load the list again";
}

// The focus change has to come from a window manager, and the keys and clicks from the X server.
// Events posted straight to a widget would reach the editor whatever window had the keyboard, and
// the test would prove nothing.
TEST_F(CollectionsJourney, UnderAWindowManagerAClickOnTheWindowBehindTheEditorLeavesItTheKeyboard)
{
    if (!underRealX())
        GTEST_SKIP() << "needs an X server (journey_window_manager)";
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.isRunning()) << "openbox missing (scripts/setup installs it)";
    RealInput input;
    ASSERT_TRUE(input.isAvailable());
    // The main window is active before the editor opens, so that the editor's own activation is
    // what the wait below observes.
    app().mainWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app().mainWindow()));
    CollectionEditorView *editor = createFromTheSidebar();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->isActiveWindow() && editor->nameField()->hasFocus(); }));
    input.type("launch");

    // A real click on the window behind: the window manager gives it the focus, where no key can go.
    const QWidget *behind = panelView()->viewport();
    // The click lands halfway across and 20 pixels above the bottom of the sidebar, in screen
    // coordinates. For a viewport of 300x600 that is the point (150, 580) within it.
    input.click(behind->mapToGlobal(QPoint(behind->width() / 2, behind->height() - 20)));
    processEventsFor(300ms);
    EXPECT_TRUE(editor->isVisible());
    input.type(" plans");
    // The two halves meet only if the editor still receives keys after the click; otherwise the
    // field would stay at "launch".
    EXPECT_TRUE(waitUntil([&] { return editor->nameField()->text() == QStringLiteral("launch plans"); }))
        << "typed after the click: '" << editor->nameField()->text().toStdString() << "'";
    clickInWindow(editor->cancelButton());
}

TEST_F(CollectionsJourney, TheSortingReviewComesUpForTheNewTranscriptAndFilesItWithScreenshots)
{
    // This proposal queues behind the one from SetUp. The review therefore shows the first one
    // now, and this one only after the first is resolved and the application is returned to.
    sorting->propose("", {{"id", "demo-proposal-second"},
                          {"transcript_uuid", "demo-transcript-60"},
                          {"transcript_title", "Budget review 7"},
                          {"existing_collections", json::array()},
                          {"proposed_collections", json::array({{{"uuid", "demo-collection-research"}, {"name", "Research"}}})}});
    switchAwayAndBack();
    CollectionSortingReview *review = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (review = shownReview()) != nullptr; }));
    EXPECT_EQ(review->parentWidget(), app().mainWindow());
    EXPECT_EQ(review->proposal().transcriptTitle, QStringLiteral("New recording: product launch debrief"));
    // The label can be absent, so it is checked before its text is read.
    ASSERT_TRUE(review->panel()->existingLabel());
    EXPECT_EQ(review->panel()->existingLabel()->text(), QStringLiteral("Already in: Team"));
    photograph(review, QStringLiteral("sorting-review"));
    // A card over the middle of the window, with no title bar of its own to repeat its title and close button.
    EXPECT_TRUE(review->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(app().mainWindow()->frameGeometry().contains(review->frameGeometry()));
    // Only the horizontal centres are compared, with 20 pixels of tolerance: centres at 640 and
    // 655 pass, 640 and 661 do not.
    EXPECT_LE(std::abs(review->frameGeometry().center().x() - app().mainWindow()->frameGeometry().center().x()), 20);

    // Turned to, it leaves the window's menu commands working: Ctrl+, opens the settings.
    clickInWindow(review->panel()->existingLabel());
    ASSERT_TRUE(waitUntil([&] { return review->isActiveWindow(); }));
    // The shortcut is sent to the review, not to the main window, because the point is that it
    // works while the review is the active window.
    QTest::keySequence(review, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr) << "Ctrl+, did nothing";
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));
    settings->close();
    // Comparing the pointers shows that the same review stayed open, not that it closed and a new
    // one came up.
    ASSERT_EQ(shownReview(), review) << "the proposal still waits";

    // Adding files the transcript in both proposed collections, and the library shows it.
    clickInWindow(review->panel()->addButton());
    ASSERT_TRUE(waitUntil([&] { return shownReview() == nullptr; }));
    const auto resolved = server().requests("POST", "/v1/collection-sorting/{id}/resolve");
    ASSERT_EQ(resolved.size(), 1);
    // No row was clicked, so both proposed collections start out chosen. JSON arrays compare in
    // order, which makes the order of the uuids part of the check.
    EXPECT_EQ(resolved.last().jsonBody().value("collection_uuids", json()),
              json::array({"demo-collection-customers", "demo-collection-research"}));
    TranscriptListViewModel &list = controller().transcriptsModel();
    // Looks through the library's list as it stands at the moment of the call. The wait below
    // repeats it, because the list catches up some time after the service has answered.
    const auto filedIn = [&](const QString &collection) {
        for (const TranscriptSummary &transcript : list.transcripts())
            if (transcript.uuid == QStringLiteral("demo-transcript-61"))
                for (const TranscriptCollection &held : transcript.collections)
                    if (held.uuid == collection)
                        return true;
        return false;
    };
    EXPECT_TRUE(waitUntil([&] { return filedIn(QStringLiteral("demo-collection-customers")); }));

    // The next proposal comes with the next return to the application; this one is skipped.
    switchAwayAndBack();
    // The old pointer belongs to the review that has closed, so it is replaced by the new one
    // before anything is read from it.
    ASSERT_TRUE(waitUntil([&] { return (review = shownReview()) != nullptr; }));
    EXPECT_EQ(review->proposal().id, QStringLiteral("demo-proposal-second"));
    clickInWindow(review->panel()->skipButton());
    ASSERT_TRUE(waitUntil([&] { return shownReview() == nullptr; }));
    // Adding and skipping use the same route, so the first request is still in the log and the
    // last one is the skip.
    EXPECT_EQ(server().requests("POST", "/v1/collection-sorting/{id}/resolve").last().jsonBody().value("action", ""),
              "dismiss");
    switchAwayAndBack();
    // That nothing appears cannot be waited for as a condition, so the event loop runs for a while
    // to give a review the chance to come up.
    processEventsFor(300ms);
    EXPECT_EQ(shownReview(), nullptr) << "nothing waits any more";
}

// Opens the preferences by shortcut, changes one sorting setting by clicking, and checks the value
// sent to the service instead of the label shown.
TEST_F(CollectionsJourney, SortingIsTunedInThePreferencesWithScreenshot)
{
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));
    auto *view = qobject_cast<QuendelSettingsView *>(settings->content());
    ASSERT_NE(view, nullptr);
    QListWidget *panes = view->sidebar()->list();
    // The pane is chosen by its position, the second in the list; a new pane above it would shift
    // the index.
    clickInWindow(panes->viewport(), Qt::LeftButton, {}, panes->visualItemRect(panes->item(1)).center());
    CollectionSortingSettingsView *block = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up again on each try, so the block is found even if it is made after the pane
        // opens. Its response must have come as well, since the picker is read right afterwards.
        block = settings->findChild<CollectionSortingSettingsView *>();
        return block && block->isVisible() && block->response().has_value();
    }));
    QComboBox *review = block->picker(CollectionSortingSettingsView::Picker::Review);
    ASSERT_TRUE(review->isVisible());
    EXPECT_EQ(review->currentText(), QStringLiteral("Only when already categorized"));
    // Goes up through all the ancestors instead of stopping at the first scroll area, so a picker
    // inside nested ones is brought into view in each of them.
    for (QWidget *parent = review->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            scroll->ensureWidgetVisible(review);
    // The entry is found by the value the service knows, "always", which does not depend on the
    // wording. The wrapper ends the test here if a fatal check fails inside the helper.
    ASSERT_NO_FATAL_FAILURE(clickToChoose(review, review->findData(QStringLiteral("always"))));
    ASSERT_TRUE(waitUntil([&] { return !block->isSaving(); }));
    const auto sent = server().requests("PATCH", "/v1/collection-sorting/settings");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.last().jsonBody().value("auto_sort_review_mode", ""), "always");
    if (underRealX()) {
        processEventsFor(300ms);
        EXPECT_TRUE(settings->grab().save(screenshotFolder() + QStringLiteral("/journey-sorting-settings.png")));
    }
    settings->close();
}

// Guards a user in the middle of typing: a review may appear, but it must neither take the focus
// nor be answered by a stray key until the user clicks it.
TEST_F(CollectionsJourney, AProposalArrivingWhileTheUserTypesNeverTakesTheFocusNorAnyKeyMeantForTheField)
{
    PromptInputTextView *ask = nullptr;
    // Several prompt inputs can exist in the window at once, so the one that is visible is taken.
    for (PromptInputTextView *input : app().mainWindow()->findChildren<PromptInputTextView *>())
        if (input->isVisible())
            ask = input;
    ASSERT_NE(ask, nullptr) << "the Ask box shows";
    clickInWindow(ask);
    ASSERT_TRUE(waitUntil([&] { return ask->hasFocus(); }));
    const auto type = [&](const QString &text) {
        // Keys go to whichever window has the focus, not to the field directly. If the review took
        // it, characters would be missing from the text checked below. The conversion to Latin-1
        // limits this helper to such characters.
        for (const QChar character : text)
            QTest::keyClick(QGuiApplication::focusWindow(), character.toLatin1());
    };
    type(QStringLiteral("what did we"));

    // The proposal comes while the user types; the review shows beside the window, which keeps the focus.
    switchAwayAndBack();
    CollectionSortingReview *review = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (review = shownReview()) != nullptr; }));
    // Leaves time for a late change of focus, which a check made right after the review appears
    // could miss.
    processEventsFor(300ms);
    EXPECT_TRUE(ask->hasFocus()) << "the focus went to " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(QApplication::activeWindow(), app().mainWindow());
    type(QStringLiteral(" decide "));
    EXPECT_TRUE(ask->toPlainText().endsWith(QStringLiteral("what did we decide ")));

    // Keys meant for the field never answer the review, even when they reach its window.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        // Here the keys are sent past the focus, straight to the add button and then to the
        // review's window, three keys to two targets. None may resolve the proposal or close the
        // review.
        QTest::keyClick(review->panel()->addButton(), key);
        QTest::keyClick(review, key);
    }
    processEventsFor(200ms);
    EXPECT_EQ(shownReview(), review);
    EXPECT_TRUE(server().requests("POST", "/v1/collection-sorting/{id}/resolve").isEmpty());
    EXPECT_FALSE(review->isEngaged());

    // Once the user turns to it, its keys answer it: Escape puts it off.
    clickInWindow(review->panel()->rows().first());
    // The click on a row is what engages the review. The same Escape that was ignored a moment ago
    // now closes it, still without a request to the service.
    EXPECT_TRUE(review->isEngaged());
    QTest::keyClick(review, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shownReview() == nullptr; }));
    EXPECT_TRUE(server().requests("POST", "/v1/collection-sorting/{id}/resolve").isEmpty());
}

TEST_F(CollectionsJourney, EveryControlOfTheSortingReviewAnswersAndLaterPutsItOffForTheRun)
{
    switchAwayAndBack();
    CollectionSortingReview *review = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (review = shownReview()) != nullptr; }));
    CollectionSortingReviewPanel *panel = review->panel();
    ASSERT_EQ(panel->rows().size(), 2);

    // Each row unchooses and chooses its collection; with none chosen, adding is off.
    for (CollectionSuggestionButton *row : panel->rows()) {
        // The rows start chosen, so a single click takes the choice away.
        clickInWindow(row);
        EXPECT_FALSE(row->isChosen());
    }
    EXPECT_TRUE(review->selected().isEmpty());
    EXPECT_FALSE(panel->addButton()->isEnabled());
    clickInWindow(panel->rows().first());
    EXPECT_EQ(review->selected().size(), 1);
    // The wording follows the number chosen: with one collection left the button speaks of a
    // single collection.
    EXPECT_EQ(panel->addButton()->text(), QStringLiteral("Add to collection"));

    // "Later" puts it off: nothing is resolved, and it does not come back in this run.
    clickInWindow(panel->laterButton());
    ASSERT_TRUE(waitUntil([&] { return shownReview() == nullptr; }));
    switchAwayAndBack();
    processEventsFor(300ms);
    EXPECT_EQ(shownReview(), nullptr);

    // The next proposal's close button does the same.
    sorting->propose("", {{"id", "demo-proposal-second"},
                          {"transcript_uuid", "demo-transcript-60"},
                          {"transcript_title", "Budget review 7"},
                          {"existing_collections", json::array()},
                          {"proposed_collections", json::array({{{"uuid", "demo-collection-research"}, {"name", "Research"}}})}});
    // Putting off applies to one proposal, not to reviews as a whole: the first is still
    // unresolved, yet the second comes up.
    switchAwayAndBack();
    ASSERT_TRUE(waitUntil([&] { return (review = shownReview()) != nullptr; }));
    EXPECT_EQ(review->proposal().id, QStringLiteral("demo-proposal-second"));
    clickInWindow(review->panel()->closeButton());
    ASSERT_TRUE(waitUntil([&] { return shownReview() == nullptr; }));
    EXPECT_TRUE(server().requests("POST", "/v1/collection-sorting/{id}/resolve").isEmpty());
}

// Moves by keyboard alone. Keys go to the focused window, so the focus itself decides which tile
// receives them, as it would for a user.
TEST_F(CollectionsJourney, TheColourAndIconGridsAreOneTabStopEachAndTheArrowsMoveByRowAndColumn)
{
    CollectionEditorView *editor = createFromTheSidebar();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->nameField()->hasFocus(); }));
    // Tab leaves the name for the chosen icon, then for the chosen colour.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->iconTiles()[0]);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->colorTiles()[0]);
    // Down a row and right a column in the colours (eight to a row), then up in the icons.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
    // Down from colour 0 leads to 8, a full row further, and Right to 9. The arrows choose as they
    // move, so the colour is already "teal" without a further key.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), editor->colorTiles()[9]);
    EXPECT_EQ(editor->chosenColor(), QStringLiteral("teal"));
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor->iconTiles()[0]);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Down);
    // Two steps down and one up end one row below the first icon, which shows that Up really goes
    // back by a row.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Up);
    EXPECT_EQ(editor->chosenIcon(), QStringLiteral("fa-video"));
    // Closes the editor without saving, so no collection is created.
    editor->reject();
}

TEST_F(CollectionsJourney, TheEditorKeepsAFailedSavesErrorUntilTheNextEditWithScreenshots)
{
    // The failure answers one request only; the second save in this test meets the usual answer
    // and succeeds.
    server().once("POST", "/api/collections", standin::Reply::json(500, {{"message", "Collections are read-only today"}}));
    // The sheet deletes itself once a save closes it.
    const QPointer<CollectionEditorView> editor = createFromTheSidebar();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->nameField(), QStringLiteral("Board"));
    clickInWindow(editor->saveButton());
    ASSERT_TRUE(waitUntil([&] { return editor->bannerLabel()->isVisible(); }));
    EXPECT_TRUE(editor->bannerLabel()->text().contains(QStringLiteral("read-only")));
    // Longer than the model shows its message: the open sheet still tells why nothing was saved.
    processEventsFor(CollectionsViewModel::bannerDuration + 500ms);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->bannerLabel()->isVisible());
    photograph(editor, QStringLiteral("collection-editor-error"));
    // The added letter does two things: it is the edit that must hide the error, and it makes the
    // name "Boards", which tells the second save's result from the first attempt.
    QTest::keyClicks(editor->nameField(), QStringLiteral("s"));
    EXPECT_FALSE(editor->bannerLabel()->isVisible()) << "the next edit puts it away";
    clickInWindow(editor->saveButton());
    // A closed editor may be hidden or already deleted. The QPointer turns null on deletion, so it
    // is tested before the widget is touched.
    ASSERT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));
    EXPECT_TRUE(waitUntil([&] { return sidebarCollection(QStringLiteral("Boards")) != nullptr; }));
}

TEST_F(CollectionsJourney, TheTranscriptsCollectionChipFilesItInAChosenCollectionAndTakesItOutAgain)
{
    // The transcript is opened from its row in the library, in the collection with the awkward name.
    const QString transcript = QStringLiteral("demo-transcript-58");
    LibraryPanelView *view = panelView();
    int row = -1;
    // The search ends at the first match, because the loop runs only while no row has been found.
    for (int candidate = 0; candidate < panelModel().rowCount() && row < 0; ++candidate)
        if (const TranscriptSummary *summary = panelModel().transcriptAt(candidate); summary && summary->uuid == transcript)
            row = candidate;
    ASSERT_GE(row, 0);
    view->scrollTo(panelModel().index(row));
    clickInWindow(view->viewport(), Qt::LeftButton, {}, view->visualRect(panelModel().index(row)).center());
    TranscriptListViewModel &list = controller().transcriptsModel();
    // The row's click loads the transcript, so the chip is looked at only after the right detail
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return list.selectedTranscriptDetail() && list.selectedTranscriptDetail()->uuid == transcript; }));
    auto *header = accountView()->findChild<TranscriptHeaderView *>();
    ASSERT_NE(header, nullptr);
    TranscriptCollectionChip *chip = header->collectionChip();
    ASSERT_TRUE(waitUntil([&] { return chip->isVisible() && chip->opensMenu(); }));
    EXPECT_EQ(chip->content().title, QString::fromUtf8(standin::hostileCollectionName));

    const QString customers = QStringLiteral("demo-collection-customers");
    // Chooses Customers in the menu the chip opens, as its item shows there.
    const auto chooseCustomers = [&] {
        // The same click serves for adding and for removing; which of the two is sent depends on
        // whether the transcript is in the collection at that moment.
        return clickOpeningMenu(chip, [&](QMenu *menu) {
            QAction *item = menu->findChild<QAction *>(QStringLiteral("collection:") + customers);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), QStringLiteral("Customers"));
            clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
    };
    // Reads the log afresh on each call, so the counts of 1 and 2 below follow the requests as
    // they arrive.
    const auto assignments = [&] { return server().requests("POST", "/api/transcript/{id}/collections"); };

    ASSERT_TRUE(chooseCustomers());
    ASSERT_TRUE(waitUntil([&] { return assignments().size() == 1; }));
    EXPECT_EQ(assignments().last().pathParams.value(QStringLiteral("id")), transcript);
    EXPECT_EQ(assignments().last().jsonBody(), (json{{"collection_uuid", customers.toStdString()}, {"operation", "add"}}));
    // The chip shows what the service answered: both collections now.
    EXPECT_TRUE(waitUntil([&] { return chip->content().extraCount == QStringLiteral("+1"); }));
    EXPECT_TRUE(chip->content().helpText.contains(QStringLiteral("Customers")));

    // Chosen again, the collection the transcript is in lets it go.
    ASSERT_TRUE(chooseCustomers());
    ASSERT_TRUE(waitUntil([&] { return assignments().size() == 2; }));
    EXPECT_EQ(assignments().last().jsonBody(), (json{{"collection_uuid", customers.toStdString()}, {"operation", "remove"}}));
    // With one collection left there is no count at all, not "+0", and the title is still that of
    // the collection the transcript was in from the start.
    EXPECT_TRUE(waitUntil([&] { return !chip->content().extraCount.has_value(); }));
    EXPECT_EQ(chip->content().title, QString::fromUtf8(standin::hostileCollectionName));
}

} // namespace
} // namespace quendel::test
