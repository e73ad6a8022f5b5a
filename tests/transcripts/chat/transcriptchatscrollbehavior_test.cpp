#include "transcripts/chat/transcriptchatscrollbehavior.h"

#include "testsupport.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using test::processEventsFor;
using test::waitUntil;

/// A 2,000 px list in a 400 px viewport on a real X server.
class TranscriptChatScrollBehaviorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(content);
        content->setFixedSize(300, 2000);
        area.resize(320, 400);
        behavior = new TranscriptChatScrollBehavior(&area);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        processEventsFor(std::chrono::milliseconds(20));
    }

    QScrollBar *bar() { return area.verticalScrollBar(); }
    int distanceFromEnd() { return bar()->maximum() - bar()->value(); }

    /// One notch of the wheel over the list (positive: up).
    void wheel(int notches)
    {
        const QPoint at(100, 200);
        QWheelEvent event(at, area.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(area.viewport(), &event);
    }

    /// Scrolls like a user to `distance` px above the end, then lets the list come to rest.
    void restAt(int distance)
    {
        wheel(1);
        bar()->setValue(bar()->maximum() - distance);
        ASSERT_TRUE(waitUntil([&] { return !behavior->isUserScrolling(); }));
    }

    QScrollArea area;
    QWidget *content = new QWidget;
    TranscriptChatScrollBehavior *behavior = nullptr;
};

TEST_F(TranscriptChatScrollBehaviorTest, NothingScrollsUntilAStreamStarts)
{
    EXPECT_EQ(bar()->value(), 0);
    content->setFixedHeight(2200);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_FALSE(behavior->followsBottom());

    behavior->setStreaming(true);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(bar()->maximum(), 1800);
    content->setFixedHeight(2400);
    ASSERT_TRUE(waitUntil([&] { return bar()->maximum() == 2000; }));
    EXPECT_EQ(distanceFromEnd(), 0) << "the growing answer is followed";
}

TEST_F(TranscriptChatScrollBehaviorTest, AWheelScrollStopsFollowing)
{
    behavior->setStreaming(true);
    const int before = bar()->value();
    wheel(1);
    EXPECT_TRUE(behavior->isUserScrolling());
    EXPECT_FALSE(behavior->followsBottom());
    bar()->setValue(before - 100);
    content->setFixedHeight(2300);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(bar()->value(), before - 100) << "growth does not pull the list back down";
    ASSERT_TRUE(waitUntil([&] { return !behavior->isUserScrolling(); }));
    EXPECT_FALSE(behavior->followsBottom()) << "100 px above the end is too far to follow";
}

TEST_F(TranscriptChatScrollBehaviorTest, ComingToRestNearTheEndFollowsAgain)
{
    for (const auto &[distance, follows] : {std::pair{36, true}, std::pair{37, false}, std::pair{0, true}}) {
        restAt(distance);
        EXPECT_EQ(behavior->followsBottom(), follows) << distance;
        const int max = bar()->maximum();
        content->setFixedHeight(content->height() + 50);
        ASSERT_TRUE(waitUntil([&] { return bar()->maximum() == max + 50; }));
        processEventsFor(std::chrono::milliseconds(10));
        EXPECT_EQ(distanceFromEnd() == 0, follows) << distance;
    }
}

TEST_F(TranscriptChatScrollBehaviorTest, AStreamStartingWhileTheUserScrollsWaitsForTheRest)
{
    wheel(1);
    bar()->setValue(500);
    behavior->setStreaming(true);
    EXPECT_TRUE(behavior->followsBottom());
    EXPECT_EQ(bar()->value(), 500) << "no scroll while the user scrolls";
    ASSERT_TRUE(waitUntil([&] { return !behavior->isUserScrolling(); }));
    EXPECT_FALSE(behavior->followsBottom());
}

TEST_F(TranscriptChatScrollBehaviorTest, AResizeWhileFollowingStaysAtTheEnd)
{
    behavior->setStreaming(true);
    for (const int height : {300, 520, 410}) {
        area.resize(320, height);
        ASSERT_TRUE(waitUntil([&] { return area.viewport()->height() == height; }));
        processEventsFor(std::chrono::milliseconds(10));
        EXPECT_EQ(distanceFromEnd(), 0) << height;
    }
}

TEST_F(TranscriptChatScrollBehaviorTest, ATopScrollRequestJumpsUpAndStopsFollowing)
{
    auto *top = new QWidget(content);
    top->setGeometry(0, 120, 300, 10);
    behavior->setTopTarget(top);
    behavior->setStreaming(true);
    behavior->setTopScrollRequest(1);
    EXPECT_EQ(bar()->value(), 120);
    EXPECT_FALSE(behavior->followsBottom());
    content->setFixedHeight(2300);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(bar()->value(), 120);

    // An animated jump lands at the same place, and the same counter asks for nothing.
    bar()->setValue(900);
    behavior->setNavigationAnimation(std::chrono::milliseconds(150));
    behavior->setTopScrollRequest(1);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(bar()->value(), 900);
    behavior->setTopScrollRequest(2);
    ASSERT_TRUE(waitUntil([&] { return bar()->value() == 120; }));
}

TEST_F(TranscriptChatScrollBehaviorTest, ProgrammaticScrollsChangeNothing)
{
    behavior->setStreaming(true);
    bar()->setValue(200);
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(behavior->followsBottom());
    EXPECT_FALSE(behavior->isUserScrolling());
    behavior->setStreaming(false);
    behavior->setStreaming(true);
    EXPECT_EQ(distanceFromEnd(), 0);
}

TEST_F(TranscriptChatScrollBehaviorTest, TheScrollBarAndTheKeyboardAreUserScrolls)
{
    behavior->setStreaming(true);
    Q_EMIT bar()->sliderPressed();
    EXPECT_TRUE(behavior->isUserScrolling());
    bar()->setValue(bar()->maximum() - 20);
    processEventsFor(std::chrono::milliseconds(250));
    EXPECT_TRUE(behavior->isUserScrolling()) << "a held scroll bar does not come to rest";
    Q_EMIT bar()->sliderReleased();
    EXPECT_FALSE(behavior->isUserScrolling());
    EXPECT_TRUE(behavior->followsBottom());

    area.setFocus();
    QTest::keyClick(&area, Qt::Key_PageUp);
    EXPECT_TRUE(behavior->isUserScrolling());
    ASSERT_TRUE(waitUntil([&] { return !behavior->isUserScrolling(); }));
    EXPECT_FALSE(behavior->followsBottom());
}

} // namespace
} // namespace quendel
