#pragma once

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

namespace quendel::test {

/// Runs the event loop until `task` completes and returns its result (or rethrows its error).
template <typename T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

/// Spins the event loop until `condition` holds or `timeout` passes; returns whether it held.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// Spins the event loop for `duration`.
void processEventsFor(std::chrono::milliseconds duration);

/// The whole content of a file ("" when it cannot be read).
QByteArray readFile(const QString &path);

} // namespace quendel::test
