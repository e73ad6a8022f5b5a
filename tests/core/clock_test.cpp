#include "core/clock.h"
#include "core/error.h"

#include "testsupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quendel;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> sleepThenReturn(Clock &clock, std::chrono::milliseconds duration, CancellationToken token, int value)
{
    co_await clock.sleep(duration, token);
    co_return value;
}

QCoro::Task<void> markAfter(Clock &clock, std::chrono::milliseconds duration, bool &done)
{
    co_await clock.sleep(duration);
    done = true;
}

} // namespace

TEST(ManualClock, AdvanceWakesDueSleepersOnly)
{
    ManualClock clock;
    bool shortDone = false;
    bool longDone = false;
    auto shortTask = markAfter(clock, 1000ms, shortDone);
    auto longTask = markAfter(clock, 5000ms, longDone);
    EXPECT_EQ(clock.pendingSleeps(), 2);
    clock.advance(999ms);
    EXPECT_FALSE(shortDone);
    clock.advance(1ms);
    EXPECT_TRUE(shortDone);
    EXPECT_FALSE(longDone);
    clock.advance(4000ms);
    EXPECT_TRUE(longDone);
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

TEST(ManualClock, NowMovesWithAdvance)
{
    ManualClock clock;
    const QDateTime start = clock.now();
    clock.advance(61s);
    EXPECT_EQ(start.secsTo(clock.now()), 61);
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), double(clock.now().toMSecsSinceEpoch()) / 1000.0);
}

TEST(Clock, CancelledSleepThrowsCancellation)
{
    for (Clock *clock : {&Clock::system(), static_cast<Clock *>(new ManualClock)}) {
        CancellationToken token;
        QTimer::singleShot(20, [token] { token.cancel(); });
        EXPECT_THROW(test::await(sleepThenReturn(*clock, 3600s, token, 1)), CancellationError);
        if (clock != &Clock::system())
            delete clock;
    }
}

TEST(ManualClock, ASleepCancelledAfterTheClockIsGoneEndsInCancellation)
{
    CancellationToken token;
    auto clock = std::make_unique<ManualClock>();
    auto sleeping = sleepThenReturn(*clock, 1h, token, 1);
    clock.reset();
    token.cancel();
    EXPECT_THROW(test::await(std::move(sleeping)), CancellationError);
}

TEST(Clock, SystemSleepWaitsAbout)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(test::await(sleepThenReturn(Clock::system(), 30ms, {}, 7)), 7);
    EXPECT_GE(timer.elapsed(), 29);
}
