// The sidebar column: footer only outside the panel, the recent list's state line and folding,
// paging once per appearance of the paging row, and Search and Ask closing the panel.

#include "fakesidebarlibrary.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/navigation/workspacesidebarcolumn.h"
#include "ui/shell/workspacesidebaritem.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quendel {
namespace {

using namespace std::chrono_literals;

class SidebarColumnTest : public test::ThemeTest {
protected:
    void TearDown() override
    {
        // A cancelled close resumes from the event loop: let it end while the clock still exists.
        presentation.close();
        test::processEventsFor(std::chrono::milliseconds(10));
        ThemeTest::TearDown();
    }

    std::unique_ptr<WorkspaceSidebarColumn> makeColumn(bool insidePanel)
    {
        auto column = std::make_unique<WorkspaceSidebarColumn>(state, library, insidePanel, nullptr);
        column->resize(320, 500);
        column->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(column.get()));
        QCoreApplication::processEvents();
        return column;
    }
    static bool shows(WorkspaceSidebarColumn &column, const char *name)
    {
        auto *widget = column.findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isVisible();
    }

    ManualClock clock;
    WorkspaceLibraryPresentation presentation{clock};
    WorkspaceShellState state{presentation};
    test::FakeSidebarLibrary library;
};

TEST_F(SidebarColumnTest, FooterOnlyOutsideTheLibraryPanel)
{
    auto column = makeColumn(false);
    ASSERT_NE(column->footer(), nullptr);
    EXPECT_TRUE(column->footer()->isVisible());
    EXPECT_NE(column->footer()->findChild<QAbstractButton *>(QStringLiteral("accountButton")), nullptr);
    EXPECT_EQ(makeColumn(true)->footer(), nullptr);
}

TEST_F(SidebarColumnTest, StateLineDependsOnLoadingAndFoldingKeepsOnlyTheError)
{
    library.loading = true;
    auto column = makeColumn(false);
    EXPECT_TRUE(shows(*column, "loadingView"));
    EXPECT_FALSE(shows(*column, "emptyState"));

    library.loading = false;
    library.update();
    EXPECT_TRUE(shows(*column, "emptyState"));
    EXPECT_FALSE(shows(*column, "loadingView"));

    library.count = 2;
    library.more = true;
    library.error = QStringLiteral("The list could not load.");
    library.update();
    EXPECT_FALSE(shows(*column, "emptyState"));
    EXPECT_TRUE(shows(*column, "row1"));
    EXPECT_TRUE(column->errorLabel()->isVisible());

    QTest::mouseClick(column->recentHeader(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.isRecentExpanded());
    EXPECT_FALSE(shows(*column, "row0"));
    EXPECT_EQ(column->loadMoreRow(), nullptr);
    EXPECT_TRUE(shows(*column, "librarySection"));
    EXPECT_TRUE(column->errorLabel()->isVisible());
    EXPECT_EQ(column->errorLabel()->text(), QStringLiteral("The list could not load."));
}

TEST_F(SidebarColumnTest, PagingRowLoadsOncePerAppearance)
{
    library.count = 30;
    library.more = true;
    auto column = makeColumn(false);
    test::processEventsFor(50ms);
    EXPECT_EQ(library.loadMoreCalls, 0) << "the paging row is below the fold";

    QScrollBar *bar = column->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    test::processEventsFor(50ms);
    EXPECT_EQ(library.loadMoreCalls, 1);
    bar->setValue(bar->maximum() - 1);
    library.update(); // the list redraws while the row stays in view
    test::processEventsFor(50ms);
    EXPECT_EQ(library.loadMoreCalls, 1);

    bar->setValue(0);
    test::processEventsFor(20ms);
    bar->setValue(bar->maximum());
    test::processEventsFor(50ms);
    EXPECT_EQ(library.loadMoreCalls, 2);
}

TEST_F(SidebarColumnTest, SearchAndAskCloseARevealedPanelBeforeActing)
{
    auto column = makeColumn(true);
    state.setSidebarSelection(std::nullopt);
    presentation.pin();
    QTest::mouseClick(column->searchButton(), Qt::LeftButton);
    EXPECT_FALSE(presentation.isPresented());
    EXPECT_TRUE(state.isCommandPalettePresented());

    presentation.setTriggerHovered(true);
    QTest::mouseClick(column->askItem()->button(), Qt::LeftButton);
    EXPECT_FALSE(presentation.isPresented());
    EXPECT_TRUE(state.isAskSelected());
    EXPECT_TRUE(column->askItem()->isSelected());
}

} // namespace
} // namespace quendel
