#include "core/clock.h"
#include "core/error.h"

#include "testsupport.h"

#include <QCoreApplication>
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

TEST(ManualClock, ASleepCancelledAndReachedInOneTurnWakesOnceAndWithinThatTurn)
{
    ManualClock clock;
    CancellationToken token;
    int woken = 0;
    bool cancelled = false;
    auto counting = [](Clock &clock, CancellationToken token, int &woken, bool &cancelled) -> QCoro::Task<void> {
        try {
            co_await clock.sleep(1h, token);
        } catch (const CancellationError &) {
            cancelled = true;
        }
        ++woken;
    }(clock, token, woken, cancelled);
    // Both wakes come before the sleeper runs on: it must run on once.
    token.cancel();
    clock.advance(2h);
    test::processEventsFor(50ms);
    EXPECT_EQ(woken, 1);
    EXPECT_TRUE(cancelled);

    CancellationToken next;
    bool ended = false;
    auto sleeping = [](Clock &clock, CancellationToken token, bool &ended) -> QCoro::Task<void> {
        try {
            co_await clock.sleep(1h, token);
        } catch (const CancellationError &) {
        }
        ended = true;
    }(clock, next, ended);
    next.cancel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended) << "a cancelled sleep ends within one event-loop turn";
}
