#include "core/serialworker.h"

#include "testsupport.h"

#include <QCoro/QCoroFuture>
#include <QMutex>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

QCoro::Task<int> addOneOnWorker(SerialWorker &worker)
{
    const auto callerThread = QThread::currentThread();
    const int value = co_await worker.submit([&worker] {
        EXPECT_TRUE(worker.isCurrentThread());
        return 41;
    });
    EXPECT_EQ(QThread::currentThread(), callerThread);
    co_return value + 1;
}

QCoro::Task<void> failOnWorker(SerialWorker &worker)
{
    co_await worker.submit([]() -> int { throw std::runtime_error("disk full"); });
}

} // namespace

TEST(SerialWorker, RunsTasksOneAtATimeInOrder)
{
    SerialWorker worker(QStringLiteral("test.serial"));
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i) {
        worker.post([&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    worker.waitForIdle();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_FALSE(overlapped);
}

TEST(SerialWorker, SubmitResultsAndErrorsReachTheAwaitingThread)
{
    SerialWorker worker(QStringLiteral("test.submit"));
    EXPECT_EQ(test::await(addOneOnWorker(worker)), 42);
    EXPECT_THROW(test::await(failOnWorker(worker)), std::runtime_error);
}
