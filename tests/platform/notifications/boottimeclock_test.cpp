/*
 * Times a clock's awaitable sleep with a stopwatch: it must last at least as long as asked, and a
 * cancelled token must end it with CancellationError. The upper bounds are loose, so a busy
 * machine still passes.
 */
#include "platform/notifications/boottimeclock.h"

#include "api/taskfailure.h"
#include "core/error.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace std::chrono_literals;

TEST(BootTimeClockTest, AWaitLastsAtLeastItsDuration)
{
    BootTimeClock clock;
    QElapsedTimer elapsed;
    elapsed.start();
    test::await(clock.sleep(250ms));
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_LT(elapsed.elapsed(), 10'000);

    elapsed.restart();
    test::await(clock.sleep(0ms));
    EXPECT_LT(elapsed.elapsed(), 1'000);
}

TEST(BootTimeClockTest, CancellingEndsTheWaitAtOnceWithTheCancellationError)
{
    BootTimeClock clock;
    CancellationToken token;
    QTimer::singleShot(50ms, [token] { token.cancel(); });
    QElapsedTimer elapsed;
    elapsed.start();
    // The token is cancelled 50 ms into a 60 s wait, so finishing within 10 s shows that the
    // cancellation ended it.
    const std::exception_ptr failure = test::failureOf(clock.sleep(60s, token));
    EXPECT_TRUE(test::errorAs<CancellationError>(failure).has_value());
    EXPECT_LT(elapsed.elapsed(), 10'000);

    EXPECT_TRUE(test::errorAs<CancellationError>(test::failureOf(clock.sleep(1s, token))).has_value())
        << "a cancelled token does not wait";
}

} // namespace
} // namespace quendel
