// The focused menu commands: they follow the active window and act only on it.

#include "ui/navigation/workspacecommands.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace quendel {
namespace {

/// A top-level window that counts what the menu asks of it.
struct MainWindowStandIn {
    explicit MainWindowStandIn(WorkspaceCommands &commands, bool publishesFind = true)
    {
        window.resize(300, 200);
        window.addAction(commands.searchAction());
        window.addAction(commands.findAction());
        WorkspaceFocusedValues values;
        values.workspaceSearchAction = [this] { ++searches; };
        if (publishesFind)
            values.transcriptFindAction = [this] { ++finds; };
        values.workspaceTranscriptMenu = [](QMenu *menu) { menu->addAction(QStringLiteral("Copy transcript")); };
        commands.publish(&window, values);
        window.show();
    }

    void bringToFront()
    {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
    }

    QWidget window;
    int searches = 0;
    int finds = 0;
};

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
    QTest::keyClick(&second.window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(first.finds, 0);

    first.bringToFront();
    EXPECT_TRUE(commands.findAction()->isEnabled());
    QTest::keyClick(&first.window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(first.finds, 1);
    EXPECT_EQ(second.searches, 1);
    ASSERT_EQ(commands.transcriptMenu()->actions().size(), 1);
}

TEST(WorkspaceCommandsTest, WithNoMainWindowInFrontBothCommandsAreDisabledAndTheMenuIsEmpty)
{
    WorkspaceCommands commands;
    EXPECT_FALSE(commands.searchAction()->isEnabled());
    EXPECT_FALSE(commands.findAction()->isEnabled());
    EXPECT_TRUE(commands.transcriptMenu()->actions().isEmpty());

    auto main = std::make_unique<MainWindowStandIn>(commands);
    main->bringToFront();
    ASSERT_TRUE(commands.searchAction()->isEnabled());

    QWidget settings; // another window in front
    settings.resize(200, 100);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    QCoreApplication::processEvents();
    EXPECT_FALSE(commands.searchAction()->isEnabled());
    EXPECT_FALSE(commands.findAction()->isEnabled());
    EXPECT_TRUE(commands.transcriptMenu()->actions().isEmpty());
    commands.searchAction()->trigger();
    EXPECT_EQ(main->searches, 0);

    main->bringToFront();
    main.reset(); // a closed window withdraws its values
    EXPECT_FALSE(commands.searchAction()->isEnabled());
}

} // namespace
} // namespace quendel
