// The focused menu commands: they follow the active window and act only on it; the Transcript menu
// is filled as it opens and left alone while it shows.

#include "ui/navigation/workspacecommands.h"
#include "menuchanges.h"
#include "testsupport.h"
#include "windowclick.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using test::MenuChanges;
using test::waitUntil;

/// A top-level window that counts what the menu asks of it. Its Transcript menu holds "Copy
/// transcript", "Details" (which brings a window of its own to the front, as a sheet does) and an
/// "Export" submenu.
struct MainWindowStandIn {
    explicit MainWindowStandIn(WorkspaceCommands &commands, bool publishesFind = true)
    {
        window.resize(300, 200);
        window.addAction(commands.searchAction());
        window.addAction(commands.findAction());
        values.workspaceSearchAction = [this] { ++searches; };
        // With publishesFind false the callback stays empty, and findAction() has to be disabled
        // while this window is in front.
        if (publishesFind)
            values.transcriptFindAction = [this] { ++finds; };
        // The menu owns the actions and the submenu created here, which is why a later test can
        // count them among its children.
        values.workspaceTranscriptMenu = [this](QMenu *menu) {
            menu->addAction(QStringLiteral("Copy transcript"));
            // The window is the context object, so the connection ends when the window is
            // destroyed.
            QObject::connect(menu->addAction(QStringLiteral("Details")), &QAction::triggered, &window, [this] {
                details.resize(200, 100);
                details.show();
                details.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&details));
                // Counted last, after the wait above has processed the change of active window. A
                // count of 1 therefore means that the callback survived that change and reached
                // its end.
                ++detailsShown;
            });
            menu->addMenu(QStringLiteral("Export"))->addAction(QStringLiteral("PDF"));
        };
        commands.publish(&window, values);
        window.show();
    }

    void bringToFront()
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Lets work queued by the change of active window run before the caller looks at the
        // commands.
        QCoreApplication::processEvents();
    }

    QWidget window;
    QWidget details;
    WorkspaceFocusedValues values;
    int searches = 0;
    int finds = 0;
    int detailsShown = 0;
};

/// Opens the Transcript menu over the front window and returns the texts of its items.
QStringList openTranscriptMenu(WorkspaceCommands &commands)
{
    QMenu *menu = commands.transcriptMenu();
    // popup() returns at once, unlike exec(), so the test can act on the open menu. The position
    // lies inside the active window if there is one.
    menu->popup(QApplication::activeWindow() ? QApplication::activeWindow()->mapToGlobal(QPoint(10, 10)) : QPoint(10, 10));
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QStringList texts;
    // Read only once the menu is visible, because it is filled as it opens.
    for (const QAction *item : menu->actions())
        texts << item->text();
    return texts;
}

// Waits until the menu is really hidden, so the next opening starts from a closed one.
void closeTranscriptMenu(WorkspaceCommands &commands)
{
    QTest::keyClick(commands.transcriptMenu(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !commands.transcriptMenu()->isVisible(); }));
}

TEST(WorkspaceCommandsTest, ShortcutsReachOnlyTheFrontWindow)
{
    WorkspaceCommands commands;
    EXPECT_EQ(commands.searchAction()->text(), QStringLiteral("Search and Commands…"));
    EXPECT_EQ(commands.searchAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(commands.findAction()->text(), QStringLiteral("Find in Transcript…"));
    EXPECT_EQ(commands.findAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(commands.transcriptMenu()->title(), QStringLiteral("&Transcript"));

    MainWindowStandIn first(commands);
    MainWindowStandIn second(commands, false);
    second.bringToFront();
    QTest::keyClick(&second.window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(second.searches, 1);
    EXPECT_EQ(first.searches, 0);
    EXPECT_FALSE(commands.findAction()->isEnabled()) << "the front window publishes no find action";
    // The first window does publish a find action, so this shows that the shortcut does not fall
    // through to a window behind.
    QTest::keyClick(&second.window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(first.finds, 0);

    first.bringToFront();
    // The first window has not published again: coming to the front is enough to bring its find
    // action back.
    EXPECT_TRUE(commands.findAction()->isEnabled());
    QTest::keyClick(&first.window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(first.finds, 1);
    EXPECT_EQ(second.searches, 1);
    EXPECT_EQ(openTranscriptMenu(commands), (QStringList{QStringLiteral("Copy transcript"), QStringLiteral("Details"),
                                                         QStringLiteral("Export")}));
    closeTranscriptMenu(commands);
}

TEST(WorkspaceCommandsTest, WithNoMainWindowInFrontBothCommandsAreDisabledAndTheMenuIsEmpty)
{
    WorkspaceCommands commands;
    EXPECT_FALSE(commands.searchAction()->isEnabled());
    EXPECT_FALSE(commands.findAction()->isEnabled());
    EXPECT_TRUE(commands.transcriptMenu()->actions().isEmpty());

    // Held by pointer so that the test can destroy the window before the commands.
    auto main = std::make_unique<MainWindowStandIn>(commands);
    main->bringToFront();
    ASSERT_TRUE(commands.searchAction()->isEnabled());
    ASSERT_EQ(openTranscriptMenu(commands).size(), 3);
    closeTranscriptMenu(commands);

    QWidget settings; // another window in front
    settings.resize(200, 100);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    QCoreApplication::processEvents();
    EXPECT_FALSE(commands.searchAction()->isEnabled());
    EXPECT_FALSE(commands.findAction()->isEnabled());
    EXPECT_TRUE(commands.transcriptMenu()->actions().isEmpty()) << "the main window's items went with it";
    // Triggered directly, without a shortcut. The main window still exists, but it is not in front
    // and must not be called.
    commands.searchAction()->trigger();
    EXPECT_EQ(main->searches, 0);

    // Brought to the front first; otherwise the command would already be disabled and the check
    // after the reset would prove nothing.
    main->bringToFront();
    main.reset(); // a closed window withdraws its values
    EXPECT_FALSE(commands.searchAction()->isEnabled());
}

TEST(WorkspaceCommandsTest, TheTranscriptMenuIsFilledOnceAsItOpensAndLeftAloneWhileItShows)
{
    WorkspaceCommands commands;
    MainWindowStandIn main(commands);
    main.bringToFront();
    QMenu *menu = commands.transcriptMenu();
    MenuChanges changes(*menu);
    // Runs the pending deferred deletions before counting, as objects waiting for theirs are still
    // children. The search is recursive, so the items of the submenu count too.
    const auto objectsHeld = [menu] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return menu->findChildren<QObject *>().size();
    };
    qsizetype heldAfterFirst = 0;

    for (int opening = 0; opening < 20; ++opening) {
        // Starts the counts afresh, so they cover a single opening.
        changes.reset();
        ASSERT_EQ(openTranscriptMenu(commands).size(), 3);
        EXPECT_EQ(changes.added(), 3) << "filled once, as it opened";
        // Highlights a row, so a rebuild of the open menu would show as a different or missing
        // active action.
        QTest::keyClick(menu, Qt::Key_Down);
        QAction *highlighted = menu->activeAction();
        ASSERT_NE(highlighted, nullptr);
        // What happens while it shows: the window publishes again (its transcript finished
        // loading), the focus moves, the commands are read again.
        commands.publish(&main.window, main.values);
        main.window.setFocus();
        commands.refresh();
        // Gives queued updates their chance to change the menu before the counts are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(changes.removedWhileShown(), 0);
        EXPECT_EQ(changes.addedWhileShown(), 0);
        EXPECT_EQ(menu->activeAction(), highlighted) << "the highlighted row stays";
        closeTranscriptMenu(commands);
        // The closed menu keeps its items until the next opening, so the count after the first
        // round is the baseline. An equal count after twenty rounds means that nothing piles up.
        if (opening == 0)
            heldAfterFirst = objectsHeld();
    }
    // Each opening's items, the submenus too, are gone once the next opening has replaced them.
    EXPECT_EQ(objectsHeld(), heldAfterFirst);
    // The one submenu left is the "Export" of the latest opening.
    EXPECT_EQ(menu->findChildren<QMenu *>().size(), 1);
}

TEST(WorkspaceCommandsTest, AnItemThatBringsAnotherWindowToTheFrontRunsToItsEnd)
{
    WorkspaceCommands commands;
    MainWindowStandIn main(commands);
    main.bringToFront();
    openTranscriptMenu(commands);
    QMenu *menu = commands.transcriptMenu();
    // Index 1 is "Details". The QPointer turns null when the action is deleted, so its end can be
    // checked without touching a dead object.
    QPointer<QAction> details = menu->actions().at(1);
    test::clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(details).center());
    ASSERT_TRUE(waitUntil([&] { return main.detailsShown == 1; }));
    EXPECT_EQ(QApplication::activeWindow(), &main.details);
    // Another window in front: the hidden menu lets go of the main window's items, after the click.
    EXPECT_TRUE(menu->actions().isEmpty());
    // The items leave the menu first and are destroyed only by this deferred deletion, which keeps
    // the action alive while its own triggered signal is still running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(details.isNull());
}

TEST(WorkspaceCommandsTest, AWindowClosedWhileItsMenuShowsTakesTheMenuWithIt)
{
    WorkspaceCommands commands;
    auto main = std::make_unique<MainWindowStandIn>(commands);
    main->bringToFront();
    openTranscriptMenu(commands);
    QPointer<QAction> copy = commands.transcriptMenu()->actions().first();
    // No events run between this and the next check, so the menu has to hide while the window is
    // being destroyed, not some time later.
    main.reset();
    EXPECT_FALSE(commands.transcriptMenu()->isVisible()) << "its items would call a window that is gone";
    EXPECT_TRUE(commands.transcriptMenu()->actions().isEmpty());
    // The action has already left the menu; the object itself goes with the deferred deletions run
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(copy.isNull());
}

} // namespace
} // namespace quendel
