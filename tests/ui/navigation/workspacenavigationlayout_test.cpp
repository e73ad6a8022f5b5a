// The navigation layout: which presentation each width shows, what the sidebar toggle does,
// and how the floating library panel opens, takes clicks and closes.

#include "ui/navigation/libraryoverlay.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspacenavigationlayout.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

namespace quendel {
namespace {

using namespace std::chrono_literals;

/// A button that counts the presses that reach it.
class PressCounter : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Counts presses rather than completed clicks, so a press that reaches the button shows up
    // even if its release goes elsewhere.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // The base class still handles the event, so the button goes down and emits its signals as
        // usual.
        QPushButton::mousePressEvent(event);
    }
};

// Hosts the layout in a real window, with simple buttons as sidebar, rail and detail, and shares
// one library presentation with it. Tests act through that presentation (pin, hover, close) or
// through the layout (toggle, keys, clicks, resizing) and check that the other side follows. The
// layout is null until build() has run.
class NavigationLayoutTest : public test::ThemeTest {
protected:
    void TearDown() override
    {
        // A cancelled close resumes from the event loop: let it end while the clock still exists.
        library.close();
        test::processEventsFor(std::chrono::milliseconds(10));
        ThemeTest::TearDown();
    }

    void SetUp() override
    {
        ThemeTest::SetUp();
        // Under reduced motion the panel only fades, for 120 ms, so the 200 ms in settle() cover
        // the whole animation.
        appearance().setReduceMotion(true);
    }

    // May be called repeatedly in one test: each call replaces the layout and its spy, and the
    // button pointers then refer to the newest widgets.
    void build(ColumnVisibility visibility, int width)
    {
        WorkspaceNavigationLayout::Builders builders;
        // One builder serves both the column and the floating panel. Only the panel's button is
        // remembered, so panelButton stays null until the layout has asked for the panel's
        // content.
        builders.sidebar = [this](bool insidePanel) {
            auto *sidebar = new QWidget;
            auto *column = new QVBoxLayout(sidebar);
            auto *button = new QPushButton(insidePanel ? QStringLiteral("In panel") : QStringLiteral("In column"));
            if (insidePanel)
                panelButton = button;
            column->addWidget(button);
            column->addStretch();
            return sidebar;
        };
        builders.rail = [this] {
            auto *rail = new QWidget;
            auto *column = new QVBoxLayout(rail);
            railButton = new PressCounter(QStringLiteral("R"));
            column->addWidget(railButton);
            column->addStretch();
            return rail;
        };
        builders.detail = [this] {
            detail = new PressCounter(QStringLiteral("Detail"));
            // A push button normally keeps a fixed height. Expanding both ways makes it fill the
            // detail area, so a click anywhere there lands on it.
            detail->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            return detail;
        };
        layout = std::make_unique<WorkspaceNavigationLayout>(library, visibility, builders);
        // Attached after construction, so only later changes of the column setting are counted.
        visibilityWrites = std::make_unique<QSignalSpy>(layout.get(), &WorkspaceNavigationLayout::columnVisibilityChanged);
        layout->resize(width, 700);
        layout->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(layout.get()));
    }

    void resize(int width)
    {
        layout->resize(width, 700);
        QCoreApplication::processEvents();
    }

    void click(QPoint at)
    {
        // The click goes to the window, not to a chosen widget, so Qt finds the receiver by
        // position. That is what reveals whether the overlay or the detail gets it. The point is
        // in the layout's coordinates.
        QTest::mouseClick(layout->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    /// Waits for the panel's fade to end.
    void settle() { test::processEventsFor(200ms); }

    ManualClock clock;
    WorkspaceLibraryPresentation library{clock};
    // Declared after the library so that the layout, which uses it, is destroyed first.
    std::unique_ptr<WorkspaceNavigationLayout> layout;
    std::unique_ptr<QSignalSpy> visibilityWrites;
    PressCounter *detail = nullptr;
    PressCounter *railButton = nullptr;
    QPushButton *panelButton = nullptr;
};

TEST_F(NavigationLayoutTest, WidthAndColumnSettingChooseThePresentation)
{
    struct Case {
        ColumnVisibility visibility;
        int width;
        bool compact;
        bool rail;
    };
    // 1100 is the narrowest width that is not compact; at 1099 the rail replaces the column even
    // with All. In a wide window the setting decides: DetailOnly shows the rail at 1440, Automatic
    // the column.
    const Case cases[] = {
        {ColumnVisibility::All, 1100, false, false},
        {ColumnVisibility::All, 1099, true, true},
        {ColumnVisibility::DetailOnly, 1440, false, true},
        {ColumnVisibility::Automatic, 1440, false, false},
    };
    for (const Case &c : cases) {
        build(c.visibility, c.width);
        const std::string name = std::to_string(c.width) + " wide";
        EXPECT_EQ(layout->isCompact(), c.compact) << name;
        EXPECT_EQ(layout->isRailShown(), c.rail) << name;
        EXPECT_EQ(layout->rail()->isVisible(), c.rail) << name;
        EXPECT_EQ(layout->sidebarColumn()->isVisible(), !c.rail) << name;
        if (!c.rail) {
            EXPECT_GE(layout->sidebarColumn()->width(), WorkspaceNavigationLayout::sidebarMinimumWidth) << name;
            EXPECT_LE(layout->sidebarColumn()->width(), WorkspaceNavigationLayout::sidebarMaximumWidth) << name;
        } else {
            // The rail is one pixel wider than railWidth; the tap test below counts the same pixel
            // when it looks for a point beside the panel.
            EXPECT_EQ(layout->rail()->width(), WorkspaceNavigationLayout::railWidth + 1) << name;
        }
    }
}

TEST_F(NavigationLayoutTest, ResizingAcrossTheThresholdNeverWritesTheColumnSetting)
{
    build(ColumnVisibility::All, 1440);
    // Narrowing forces the rail while the stored setting stays All, and that is why widening can
    // bring the column back.
    resize(1000);
    EXPECT_TRUE(layout->isRailShown());
    resize(1440);
    EXPECT_FALSE(layout->isRailShown());
    EXPECT_TRUE(layout->sidebarColumn()->isVisible());
    EXPECT_EQ(visibilityWrites->count(), 0);
    EXPECT_EQ(layout->columnVisibility(), ColumnVisibility::All);
}

TEST_F(NavigationLayoutTest, ToggleInACompactWindowPinsThenClosesThePanel)
{
    build(ColumnVisibility::All, 1000);
    // In a compact window the toggle works on the panel: closed becomes pinned, open becomes
    // closed. The column setting stays out of it, so the spy counts nothing.
    layout->toggleSidebarAction()->trigger();
    EXPECT_TRUE(library.isPresented());
    EXPECT_TRUE(library.isPinned());
    ASSERT_NE(layout->libraryPanel(), nullptr);
    layout->toggleSidebarAction()->trigger();
    EXPECT_FALSE(library.isPresented());
    EXPECT_EQ(visibilityWrites->count(), 0);
    EXPECT_EQ(layout->toggleSidebarAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
}

TEST_F(NavigationLayoutTest, ToggleInAWideWindowClosesThePanelThenFlipsTheColumns)
{
    build(ColumnVisibility::Automatic, 1440);
    layout->toggleSidebar();
    ASSERT_EQ(visibilityWrites->count(), 1);
    EXPECT_EQ(layout->columnVisibility(), ColumnVisibility::DetailOnly);
    EXPECT_TRUE(layout->isRailShown());

    library.setTriggerHovered(true);
    ASSERT_TRUE(library.isPresented());
    // One toggle does two things here: it closes the hover-revealed panel and flips DetailOnly to
    // All. It does not return to the Automatic the test began with.
    layout->toggleSidebar();
    EXPECT_FALSE(library.isPresented());
    EXPECT_EQ(layout->columnVisibility(), ColumnVisibility::All);
    EXPECT_TRUE(layout->sidebarColumn()->isVisible());
}

TEST_F(NavigationLayoutTest, TapCatcherClickClosesThePanelAndDoesNotReachTheDetail)
{
    build(ColumnVisibility::All, 1000);
    library.pin();
    settle();
    // Adds up the rail, its extra pixel and the panel, then goes 100 pixels further right.
    const QPoint besidePanel(WorkspaceNavigationLayout::railWidth + 1 + WorkspaceNavigationLayout::libraryPanelWidth + 100, 350);
    // The point must lie over the detail, or its zero presses would prove nothing. geometry() is
    // relative to the parent, so the parent's position is added.
    ASSERT_TRUE(layout->detail()->geometry().translated(layout->detail()->parentWidget()->pos()).contains(besidePanel));
    click(besidePanel);
    EXPECT_FALSE(library.isPresented());
    EXPECT_EQ(detail->presses, 0);

    // Once closed, the same click reaches the detail, and the rail takes clicks all along.
    settle();
    click(besidePanel);
    EXPECT_EQ(detail->presses, 1);
    library.pin();
    settle();
    click(railButton->mapTo(layout.get(), railButton->rect().center()));
    EXPECT_EQ(railButton->presses, 1);
}

TEST_F(NavigationLayoutTest, ClickOnAControlInTheHoverRevealedPanelActsAndPins)
{
    build(ColumnVisibility::All, 1000);
    library.setTriggerHovered(true);
    settle();
    ASSERT_NE(panelButton, nullptr);
    QSignalSpy clicks(panelButton, &QPushButton::clicked);
    // This single click has to reach the button and also pin the panel.
    click(panelButton->mapTo(layout.get(), panelButton->rect().center()));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(library.isPinned());
    // Leaving the trigger would close an unpinned panel after 250 ms; a full second later this one
    // must still be open.
    library.setTriggerHovered(false);
    clock.advance(1s);
    test::processEventsFor(20ms);
    EXPECT_TRUE(library.isPresented());
}

TEST_F(NavigationLayoutTest, EscapeCrossingTheThresholdAndHidingCloseAPinnedPanel)
{
    // DetailOnly shows the rail at both widths, so it is the crossing itself that closes the
    // panel, not the return of the sidebar column.
    build(ColumnVisibility::DetailOnly, 1440);
    library.pin();
    QTest::keyClick(layout.get(), Qt::Key_Escape);
    EXPECT_FALSE(library.isPresented());

    library.pin();
    resize(1000);
    EXPECT_FALSE(library.isPresented()) << "narrowing";
    library.pin();
    resize(1440);
    EXPECT_FALSE(library.isPresented()) << "widening";
    EXPECT_TRUE(layout->isRailShown()) << "the user's hidden sidebar stays hidden";

    library.pin();
    layout->hide();
    EXPECT_FALSE(library.isPresented());
}

TEST_F(NavigationLayoutTest, PanelFadesWithoutSlidingUnderReduceMotion)
{
    build(ColumnVisibility::All, 1000);
    // The cast is unchecked: it relies on the layout's overlay really being a LibraryOverlay.
    auto *overlay = static_cast<LibraryOverlay *>(layout->libraryOverlay());
    EXPECT_EQ(overlay->animationDuration(), 120);
    library.pin();
    QCoreApplication::processEvents();
    // Without a slide the panel stands at its final position while the fade is still to run.
    EXPECT_EQ(overlay->panel()->x(), 0);
    // The fade runs on the wall clock: on a loaded machine its last step may come late.
    EXPECT_TRUE(test::waitUntil([&] { return overlay->progress() == 1.0; })) << overlay->progress();

    appearance().setReduceMotion(false);
    EXPECT_EQ(overlay->animationDuration(), 200);
    library.close();
    library.pin();
    // Watched from the start to the end of the slide: on a slow machine the first frame after the
    // start may already be the last.
    int leftmost = overlay->panel()->x();
    // The condition also takes samples: each poll records the panel's x, so leftmost keeps the
    // furthest position even though the slide ends at 0.
    EXPECT_TRUE(test::waitUntil([&] {
        leftmost = std::min(leftmost, overlay->panel()->x());
        return overlay->progress() == 1.0;
    }));
    EXPECT_LT(leftmost, 0) << "slides in from the left";
    EXPECT_EQ(overlay->panel()->x(), 0);
}

} // namespace
} // namespace quendel
