#include "core/cancellationtoken.h"
#include "core/error.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace quendel;

TEST(CancellationToken, CopiesShareOneState)
{
    CancellationToken token;
    const CancellationToken copy = token;
    EXPECT_FALSE(copy.isCancelled());
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_THROW(copy.throwIfCancelled(), CancellationError);
    EXPECT_FALSE(CancellationToken().isCancelled());
}

TEST(CancellationToken, ScopedOwnerCancelsWhenDestroyed)
{
    CancellationToken token;
    {
        ScopedCancellation owner;
        token = owner.token();
        EXPECT_FALSE(token.isCancelled());
    }
    EXPECT_TRUE(token.isCancelled());
}

TEST(CancellationToken, RenewCancelsTheOldTokenOnly)
{
    ScopedCancellation owner;
    const CancellationToken first = owner.token();
    const CancellationToken second = owner.renew();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(second.isCancelled());
}

TEST(CancellationToken, CallbacksRunOnceAndStopWithTheirRegistration)
{
    CancellationToken token;
    int kept = 0;
    int dropped = 0;
    auto registration = token.onCancel([&] { ++kept; });
    (void)token.onCancel([&] { ++dropped; }); // registration discarded at once
    token.cancel();
    token.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);

    int late = 0;
    auto lateRegistration = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CancellationToken, CancelFromAnotherThreadIsSeen)
{
    CancellationToken token;
    QThread *thread = QThread::create([token] { token.cancel(); });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_TRUE(token.isCancelled());
}

TEST(Errors, CancellationIsToldApartFromFailures)
{
    EXPECT_TRUE(isCancellation(CancellationError()));
    EXPECT_TRUE(isCancellation(TransportError(5, QStringLiteral("Operation canceled"), true)));
    EXPECT_FALSE(isCancellation(TransportError(1, QStringLiteral("Connection refused"), false)));
    EXPECT_FALSE(isCancellation(DecodingError(QStringLiteral("x"))));
    EXPECT_FALSE(isCancellation(std::runtime_error("x")));
    EXPECT_TRUE(isCancellation(std::make_exception_ptr(CancellationError())));
    EXPECT_FALSE(isCancellation(std::exception_ptr()));
}
