#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <type_traits>

namespace quendel {

/// One thread that runs submitted tasks one at a time, in the order they were submitted.
/// Serves the log file, the secret store and the recorders. Destroying it finishes the queued
/// tasks, then stops the thread.
class SerialWorker {
public:
    explicit SerialWorker(const QString &label);
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    QString label() const { return m_label; }

    /// Queues `task` without waiting for it.
    void post(std::function<void()> task);

    /// Queues `task` and returns a future of its result; await it with `co_await` (QCoro) to
    /// resume on the awaiting thread. An exception thrown by the task is rethrown there.
    template <typename F>
    auto submit(F task) -> QFuture<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, task = std::move(task)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    task();
                } else {
                    promise->addResult(task());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    /// Blocks the caller until every task queued so far has run. For shutdown and tests.
    void waitForIdle();

    /// True when called from this worker's own thread.
    bool isCurrentThread() const;

private:
    QString m_label;
    QThread m_thread;
    QObject *m_context = nullptr;
};

} // namespace quendel
