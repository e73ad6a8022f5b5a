// The thinking label's phase from the clock and when its frame timer runs.

#include "ui/design/animatedthinkingtext.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QTest>

namespace quendel {
namespace {

class ThinkingTextTest : public test::ThemeTest {};

const QDateTime referenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

TEST_F(ThinkingTextTest, PhaseComesFromTheClock)
{
    struct Case {
        qint64 msAfterReference;
        qreal phase;
    };
    const Case cases[] = {
        {0, 0.0},
        {925, 0.5},
        {1850LL * 1000 + 925, 0.5},
        {1850LL * 123457 + 925, 0.5},
        {1850LL * 7 + 1387, 1387.0 / 1850.0},
        {-925, 0.5},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(AnimatedThinkingText::phaseAt(referenceDate.addMSecs(c.msAfterReference)), c.phase)
            << c.msAfterReference;

    ManualClock clock(referenceDate.addMSecs(1850LL * 4000 + 925));
    AnimatedThinkingText label(clock);
    EXPECT_DOUBLE_EQ(label.phase(), 0.5);
    clock.advance(std::chrono::milliseconds(925));
    EXPECT_DOUBLE_EQ(label.phase(), 0.0);
    // Labels on one clock sweep in step.
    AnimatedThinkingText other(clock);
    EXPECT_DOUBLE_EQ(other.phase(), label.phase());
}

TEST_F(ThinkingTextTest, ReduceMotionStandsTheBandInTheMiddle)
{
    ManualClock clock(referenceDate.addMSecs(100));
    AnimatedThinkingText label(clock);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    label.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&label));
    EXPECT_TRUE(label.isAnimating());

    appearance().setReduceMotion(true);
    EXPECT_DOUBLE_EQ(label.phase(), 0.5);
    EXPECT_FALSE(label.isAnimating());
    appearance().setReduceMotion(false);
    EXPECT_TRUE(label.isAnimating());
    label.hide();
    EXPECT_FALSE(label.isAnimating());
}

TEST_F(ThinkingTextTest, AnInactiveWindowRunsNoTimer)
{
    QWidget window;
    auto *label = new AnimatedThinkingText(Clock::system(), &window);
    window.resize(200, 60);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(label->isAnimating());

    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(label->isAnimating());

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(label->isAnimating());
}

TEST_F(ThinkingTextTest, LabelText)
{
    AnimatedThinkingText label;
    EXPECT_EQ(label.displayLabel(), QStringLiteral("Thinking"));
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Thinking"));
    const int thinkingWidth = label.sizeHint().width();
    label.setLabel(QString());
    EXPECT_EQ(label.displayLabel(), QString());
    EXPECT_LT(label.sizeHint().width(), thinkingWidth);
    label.setLabel(QStringLiteral("Searching your transcripts"));
    EXPECT_GT(label.sizeHint().width(), thinkingWidth);
}

TEST_F(ThinkingTextTest, TheBandLightsTheLettersItCrosses)
{
    appearance().setColorScheme(ColorScheme::Dark);
    ManualClock clock(referenceDate);
    AnimatedThinkingText label(clock);
    label.resize(label.sizeHint());
    // Phase 0: the band lies wholly left of the text, so the letters show the base gradient only.
    const QImage atRest = test::render(label);
    clock.advance(std::chrono::milliseconds(925));
    const QImage crossing = test::render(label);
    EXPECT_NE(atRest, crossing);
    int brightest = 0;
    int brightestAtRest = 0;
    for (int y = 0; y < crossing.height(); ++y) {
        for (int x = 0; x < crossing.width(); ++x) {
            brightest = qMax(brightest, crossing.pixelColor(x, y).alpha());
            brightestAtRest = qMax(brightestAtRest, atRest.pixelColor(x, y).alpha());
        }
    }
    EXPECT_LE(brightestAtRest, qRound(0.9 * 255) + 1);
    EXPECT_GT(brightest, brightestAtRest);
}

} // namespace
} // namespace quendel
