#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace quendel::test {

namespace detail {
// QCoro::waitFor never returns when the task throws, so the outcome is caught here and the
// loop is left either way.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                         QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> settleVoid(QCoro::Task<void> task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

/// Runs the event loop until `task` completes and returns its result (or rethrows its error).
template <typename T>
T await(QCoro::Task<T> &&task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::settleVoid(std::move(task), error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = detail::settle(std::move(task), result, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

/// How many times slower this build runs allocation-heavy work than a plain one: 6 under
/// AddressSanitizer with full allocation stacks, else 1. Bounds on waiting and on the event loop's
/// longest turn scale by it; the behaviour they check is the same.
int sanitizerSlowdown();

/// Spins the event loop until `condition` holds or `timeout` (times the sanitizer slowdown) passes;
/// returns whether it held.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// Spins the event loop for `duration`.
void processEventsFor(std::chrono::milliseconds duration);

/// The whole content of a file ("" when it cannot be read).
QByteArray readFile(const QString &path);

} // namespace quendel::test
