// The library panel's hover, pin and delayed close, on a manual clock and on the real one.

#include "ui/navigation/workspacelibrarypresentation.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace std::chrono_literals;

// Checks the library panel's open, pinned and pending-close states without any widget, by making
// the hover, pin and close calls directly. Hovering the trigger opens the panel, leaving starts a
// 250 ms close, and pinning or reaching the panel in time calls that close off. The close sleeps
// on a clock and resumes from the event loop, so a test must advance the clock and also process
// events before it reads the result. The last two tests do without the fixture because they end
// the presentation's life early or use the real clock.
class LibraryPresentationTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A cancelled close resumes from the event loop: let it end while the clock still exists.
        library.close();
        test::processEventsFor(std::chrono::milliseconds(10));
        
    }

    /// Moves the manual clock and lets the woken close run (it resumes from the event loop).
    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        test::processEventsFor(20ms);
    }

    // Declared before the library, which is built on it, so that it is also destroyed after it.
    ManualClock clock;
    WorkspaceLibraryPresentation library{clock};
};

TEST_F(LibraryPresentationTest, ReachingThePanelWithinTheDelayKeepsItOpenAndTheCloseCountsFromTheLastLeave)
{
    library.setTriggerHovered(true);
    ASSERT_TRUE(library.isPresented());
    library.setTriggerHovered(false);
    // 200 of the 250 ms pass, so the close is still pending when the pointer reaches the panel.
    advance(200ms);
    ASSERT_TRUE(library.isPresented());
    library.setPanelHovered(true);
    advance(500ms);
    EXPECT_TRUE(library.isPresented()) << "the panel's hover cancels the pending close";

    library.setPanelHovered(false);
    // 249 ms and then 1 ms bracket the delay exactly. The 200 ms spent before reaching the panel
    // must not count, or the close would come after 50.
    advance(249ms);
    EXPECT_TRUE(library.isPresented());
    advance(1ms);
    EXPECT_FALSE(library.isPresented());
    // Neither the cancelled close nor the finished one may leave a sleeper on the clock.
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

TEST_F(LibraryPresentationTest, PinnedPanelIgnoresHoverAndAClickWhileClosingPinsIt)
{
    library.setTriggerHovered(true);
    library.setTriggerHovered(false);
    ASSERT_TRUE(library.hasPendingDismissal());
    library.pin(); // a click inside the closing panel
    // Four times the delay: a close that pinning had failed to cancel would have run by now.
    advance(1s);
    EXPECT_TRUE(library.isPresented());
    EXPECT_TRUE(library.isPinned());

    library.setPanelHovered(true);
    library.setPanelHovered(false);
    library.setTriggerHovered(true);
    library.setTriggerHovered(false);
    EXPECT_FALSE(library.hasPendingDismissal());
    advance(1s);
    EXPECT_TRUE(library.isPresented());
    EXPECT_TRUE(library.isPinned()) << "hovering never unpins";
}

TEST_F(LibraryPresentationTest, TogglePinnedPinsAHoverRevealedPanelAndClosesAPinnedOne)
{
    library.setTriggerHovered(true);
    // The panel is open but not pinned, so the toggle pins it instead of closing it.
    library.togglePinned();
    EXPECT_TRUE(library.isPinned());
    library.setTriggerHovered(false);
    advance(1s);
    EXPECT_TRUE(library.isPresented());

    library.togglePinned();
    EXPECT_FALSE(library.isPresented());
    EXPECT_FALSE(library.isPinned());
}

TEST_F(LibraryPresentationTest, CloseForgetsHoverSoOnlyTheNextEnterReopens)
{
    library.setTriggerHovered(true);
    library.close();
    EXPECT_FALSE(library.isPresented());
    EXPECT_FALSE(library.isTriggerHovered());
    EXPECT_FALSE(library.isPanelHovered());
    // The pointer still rests on the trigger: leaving the panel area alone changes nothing.
    library.setPanelHovered(false);
    advance(1s);
    EXPECT_FALSE(library.isPresented());
    library.setTriggerHovered(true);
    EXPECT_TRUE(library.isPresented());
}

TEST_F(LibraryPresentationTest, LeavingTheTriggerOfAClosedPanelAnnouncesNothing)
{
    QSignalSpy changes(&library, &WorkspaceLibraryPresentation::isPresentedChanged);
    library.setTriggerHovered(false);
    // A leave schedules a close even when nothing is open. When that close runs, the state does
    // not change, so no signal may follow.
    EXPECT_TRUE(library.hasPendingDismissal());
    advance(1s);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(library.isPresented());
}

TEST(LibraryPresentationLifetimeTest, DestroyingItWithAPendingCloseIsClean)
{
    ManualClock clock;
    auto library = std::make_unique<WorkspaceLibraryPresentation>(clock);
    library->setTriggerHovered(true);
    library->setTriggerHovered(false);
    // The close is still asleep here. Its sleep must vanish with the object, because the clock
    // lives on and is advanced next.
    library.reset();
    clock.advance(1s);
    test::processEventsFor(50ms);
    EXPECT_EQ(clock.pendingSleeps(), 0);

    auto onRealClock = std::make_unique<WorkspaceLibraryPresentation>();
    onRealClock->setPanelHovered(true);
    onRealClock->setPanelHovered(false);
    onRealClock.reset();
    // 400 ms of real time outlast the 250 ms delay, so a close that survived its owner would wake
    // up inside this test.
    test::processEventsFor(400ms);
}

TEST(LibraryPresentationRealClockTest, ClosesAQuarterSecondAfterTheLastLeave)
{
    WorkspaceLibraryPresentation library;
    library.setTriggerHovered(true);
    QElapsedTimer sinceLeave;
    library.setTriggerHovered(false);
    sinceLeave.start();
    ASSERT_TRUE(test::waitUntil([&] { return !library.isPresented(); }, 5s));
    // The stopwatch starts just after the leave and reports whole milliseconds, so it may show
    // slightly less than 250.
    EXPECT_GE(sinceLeave.elapsed(), 245);
}

} // namespace
} // namespace quendel
