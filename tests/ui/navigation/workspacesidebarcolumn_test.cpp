// The sidebar column: footer only outside the panel, a list of its own for each column, and Search
// closing the panel.

#include "fakesidebarlibrary.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/navigation/workspacesidebarcolumn.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QAbstractButton>
#include <QTest>

namespace quendel {
namespace {

using namespace std::chrono_literals;

// Builds sidebar columns on a shared shell state and a fake library, either as the regular sidebar
// or as the content of the floating panel, and compares the two. The insidePanel flag alone makes
// the difference. The presentation takes part because the state is built on it and Search has to
// close it. Note that library is the fake source of lists here, not the presentation.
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
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in
        // a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(column.get()));
        QCoreApplication::processEvents();
        return column;
    }

    // Presentation and state are each built from the member above them, so this order must stay.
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
    // This column lives only until the end of the statement, which is long enough to read its
    // footer.
    EXPECT_EQ(makeColumn(true)->footer(), nullptr);
}

TEST_F(SidebarColumnTest, EachColumnShowsAListOfItsOwn)
{
    library.titles = {QStringLiteral("Weekly sync")};
    auto sidebar = makeColumn(false);
    auto panel = makeColumn(true);
    // The fake counts the lists it hands out: two columns, two lists.
    EXPECT_EQ(library.listsMade, 2);
    ASSERT_NE(sidebar->list(), panel->list());
    EXPECT_TRUE(sidebar->list()->isVisible());
    EXPECT_TRUE(panel->list()->isVisible());
    EXPECT_GT(sidebar->list()->height(), 300) << "the list takes the column's free height";
}

TEST_F(SidebarColumnTest, SearchClosesARevealedPanelBeforeActing)
{
    auto column = makeColumn(true);
    // Opens the panel first, so that the click has something to close.
    presentation.pin();
    QTest::mouseClick(column->searchButton(), Qt::LeftButton);
    EXPECT_FALSE(presentation.isPresented());
    EXPECT_TRUE(state.isCommandPalettePresented());
}

} // namespace
} // namespace quendel
