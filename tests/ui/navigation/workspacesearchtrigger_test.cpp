// The palette's trigger: it names the shortcut the menu really uses, in the desktop's words, and
// keeps that shortcut visible when the column is narrow.

#include "ui/navigation/workspacecommands.h"
#include "ui/navigation/workspacesearchtrigger.h"
#include "ui/uitestsupport.h"

#include <QAction>

namespace quendel {
namespace {

class SearchTriggerTest : public test::ThemeTest {};

TEST_F(SearchTriggerTest, ShowsTheMenusShortcutAsTheDesktopWritesIt)
{
    WorkspaceSearchTrigger trigger;
    EXPECT_EQ(trigger.shortcutText(), QStringLiteral("Ctrl+K"));
    WorkspaceCommands commands;
    EXPECT_EQ(commands.searchAction()->shortcut().toString(QKeySequence::NativeText), trigger.shortcutText());
    EXPECT_EQ(trigger.fixedHeight, 36);
    EXPECT_EQ(trigger.accessibleName(), QStringLiteral("Search anything"));
}

TEST_F(SearchTriggerTest, TheShortcutStaysAtTheRightEdgeWhenNarrow)
{
    WorkspaceSearchTrigger trigger;
    const QColor fill = QColor::fromRgbF(0.94f, 0.945f, 0.96f);
    for (const int width : {trigger.sizeHint().width(), trigger.sizeHint().width() - 60}) {
        SCOPED_TRACE(width);
        trigger.resize(width, WorkspaceSearchTrigger::fixedHeight);
        const QImage image = test::render(trigger);
        // Ink in the last 40 pixels before the padding: the shortcut.
        EXPECT_GT(test::inkPixels(image.copy(width - 12 - 40, 0, 40, 36), fill), 20);
        EXPECT_TRUE(test::near(image.pixelColor(2, 18), fill)) << test::describe(image.pixelColor(2, 18));
    }
}

} // namespace
} // namespace quendel
