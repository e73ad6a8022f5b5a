// The keyboard's focus ring through the whole application against the demo, under a real X server:
// a click on "Save changes", on "Start recording" (each disables itself, and Qt moves the focus on
// with the Tab reason) and on the "+" that opens Create Collection (whose first focus comes with the
// Tab reason) shows no ring anywhere; Tab then shows one; a mouse press puts it away again.

#include "appjourney.h"
#include "collections/collectioneditorview.h"
#include "recording/audiofixtures.h"
#include "recording/flow/recordingviewmodel.h"
#include "screenshotfolder.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingsaccountpane.h"
#include "settings/settingssavefooter.h"
#include "settings/settingssidebar.h"
#include "settings/settingsviewmodel.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/demolibrary.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "ui/design/focusring.h"
#include "ui/design/theme.h"
#include "window/recordtoolbarbutton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

class FocusRingJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        // The demo library is installed before the application starts, so that its first requests
        // after signing in already find the data.
        standin::installDemoLibrary(server);
        Theme::shared().applyToApplication();
        app = std::make_unique<QuendelApp>();
        app->showMainWindow();
        ASSERT_TRUE(signIn(*app, browser));
        ASSERT_TRUE(waitUntil([&] { return accountView() && accountView()->toolbar(); }));
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped at a failed assertion, so there may be
        // no application yet.
        if (app) {
            RecordingViewModel &recording = app->recordingModel();
            // A start or stop still under way is allowed to finish before the recording is
            // cancelled. Cancelling needs the application's model, so it comes before the reset.
            waitUntil([&] { return !recording.isBusy(); }, 30s);
            if (recording.hudState() != RecordingHUDState::Idle)
                await(recording.cancel());
            // The settings window belongs to a controller shared by the process, not to the
            // fixture, and would otherwise still be showing when the next test begins.
            if (SettingsWindow *settings = SettingsWindowController::shared().window())
                settings->hide();
            app.reset();
        }
        processEventsFor(50ms);
    }

    AccountView *accountView() const
    {
        // Gives null while the window shows some other screen, such as before sign-in is complete,
        // so waits have to check the result. The application must already exist.
        return qobject_cast<AccountView *>(app->mainWindow()->rootView()->currentScreen());
    }

    /// After a click, nothing shows the keyboard's ring: not the application's ring, and not a
    /// control's own; Tab then rings the control it reaches; a mouse press on `neutral` (a place
    /// that does nothing) puts the ring away.
    void expectTheRingOnlyForTheKeyboard(QWidget *neutral, const QString &screenshot)
    {
        // Qt moves the focus on after the click has been handled, when the clicked control
        // disables itself. Checking at once could miss a ring that this move brings up.
        processEventsFor(200ms);
        // The streamed text is evaluated only when the comparison fails, and then the target is
        // not null, so it can be dereferenced.
        EXPECT_EQ(FocusRing::target(), nullptr)
            << "a ring after a click, around " << FocusRing::target()->metaObject()->className();
        EXPECT_FALSE(FocusRing::keyboardMode());
        saveWindow(neutral->window(), screenshot + QStringLiteral("-clicked"));
        QWidget *focus = QApplication::focusWidget();
        // A failed assertion here leaves only this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop their test as well.
        ASSERT_NE(focus, nullptr);
        // The key goes to the widget that has the focus after the click, so Tab continues from
        // where the user would be.
        QTest::keyClick(focus, Qt::Key_Tab);
        EXPECT_TRUE(FocusRing::keyboardMode());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_NE(FocusRing::target(), nullptr) << "Tab shows no ring";
        saveWindow(neutral->window(), screenshot + QStringLiteral("-tab"));
        clickInWindow(neutral);
        EXPECT_EQ(FocusRing::target(), nullptr) << "a mouse press leaves the ring";
        EXPECT_FALSE(FocusRing::keyboardMode());
    }

    static void saveWindow(QWidget *window, const QString &name)
    {
        processEventsFor(150ms);
        EXPECT_TRUE(window->grab().save(screenshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(FocusRingJourneyTest, SaveChangesClickedShowsNoRingUntilTab)
{
    QTest::keySequence(app->mainWindow(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow *window = SettingsWindowController::shared().window();
    ASSERT_TRUE(window && waitUntil([&] { return window->isVisible(); }));
    auto *view = qobject_cast<QuendelSettingsView *>(window->content());
    // The settings arrive asynchronously; until they are loaded and a pane is shown there is no
    // field to edit.
    ASSERT_TRUE(view && waitUntil([&] { return view->model().hasSettings() && view->currentPane(); }));
    SettingsAccountPane *account = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (account = view->currentPane()->findChild<SettingsAccountPane *>()); }));
    clickInWindow(account->firstNameField());
    // End puts the cursor behind the existing name, so the letter is appended. The edit gives the
    // model a change to save, which the wait for an enabled button below depends on.
    QTest::keyClick(account->firstNameField(), Qt::Key_End);
    QTest::keyClicks(account->firstNameField(), QStringLiteral("a"));
    QPushButton *save = view->saveFooter()->button();
    ASSERT_TRUE(waitUntil([&] { return save->isVisible() && save->isEnabled(); }));
    clickInWindow(save);
    // Both conditions are needed: no changes left shows that the save was taken over, and no
    // saving in progress shows that the button has been through its disabled phase, in which the
    // focus moves.
    ASSERT_TRUE(waitUntil([&] { return !view->model().hasChanges() && !view->model().isSavingSettings(); }));
    ASSERT_NO_FATAL_FAILURE(expectTheRingOnlyForTheKeyboard(view->sidebar(), QStringLiteral("focus-ring-save")));
}

TEST_F(FocusRingJourneyTest, ThePlusThatOpensCreateCollectionShowsNoRingUntilTab)
{
    LibraryPanelView *rows = nullptr;
    // More than one list can exist in the view. Hidden ones are skipped, and if several are
    // visible the last one found is used.
    ASSERT_TRUE(waitUntil([&] {
        for (LibraryPanelView *view : accountView()->findChildren<LibraryPanelView *>())
            if (view->isVisible())
                rows = view;
        return rows != nullptr;
    })) << "no library list on screen";
    auto *model = static_cast<LibraryPanelModel *>(rows->model());
    int heading = -1;
    // The row stays negative until the model has its collections heading, so this waits for the
    // list to be filled.
    ASSERT_TRUE(waitUntil([&] { return (heading = model->rowOf(LibraryPanelItemKind::CollectionsHeading)) >= 0; }));
    // The "+" is located through the delegate, not as a widget. visualRect() gives viewport
    // coordinates, so the click below goes to the viewport at the centre of this rectangle.
    const QRect plus = LibraryPanelDelegate::createButtonRect(rows->visualRect(model->index(heading)));
    clickInWindow(rows->viewport(), Qt::LeftButton, {}, plus.center());
    CollectionEditorView *editor = nullptr;
    // The editor is a window of its own, so it is looked for among the top-level widgets. Being
    // visible is not enough: the focus must have arrived inside it, since that first focus is what
    // could bring up a ring.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<CollectionEditorView *>(window); found && found->isVisible())
                editor = found;
        return editor && QApplication::focusWidget() && editor->isAncestorOf(QApplication::focusWidget());
    }));
    QLabel *title = nullptr;
    // The first visible label with text serves as the neutral place to press.
    for (QLabel *label : editor->findChildren<QLabel *>())
        if (!title && label->isVisible() && !label->text().isEmpty())
            title = label;
    ASSERT_NE(title, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectTheRingOnlyForTheKeyboard(title, QStringLiteral("focus-ring-create-collection")));
    QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(FocusRingJourneyTest, StartRecordingClickedShowsNoRingUntilTab)
{
    ASSERT_TRUE(waitUntil([] { return monitorDeliversPromptly("speakers.monitor"); }, 20s));
    RecordToolbarButton *record = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (record = app->mainWindow()->findChild<RecordToolbarButton *>()) && record->isEnabled(); }));
    RecordingViewModel &recording = app->recordingModel();
    clickInWindow(record);
    // The recording must have started fully, so that the record button's change of state, and the
    // move of focus it causes, lie behind the check.
    ASSERT_TRUE(waitUntil([&] { return recording.isRecording() && !recording.isBusy(); }, 30s))
        << recording.errorMessage().toStdString();
    QLabel *neutral = nullptr;
    // Labels whose text can be selected or followed as a link react to the mouse, so only one
    // without text interaction counts as neutral.
    for (QLabel *label : accountView()->findChildren<QLabel *>())
        if (!neutral && label->isVisible() && !label->text().isEmpty() && label->textInteractionFlags() == Qt::NoTextInteraction)
            neutral = label;
    ASSERT_NE(neutral, nullptr);
    // The recording is still running during these checks and is left for TearDown to cancel.
    ASSERT_NO_FATAL_FAILURE(expectTheRingOnlyForTheKeyboard(neutral, QStringLiteral("focus-ring-start-recording")));
}

} // namespace
