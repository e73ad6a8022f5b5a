#pragma once

#include <QMutex>
#include <QObject>
#include <functional>

namespace quendel::standin {

/// Hands work from any thread to the server thread's event loop. Once shut down it drops what it
/// is given, so a gate released after the server stopped does no harm. Thread-safe.
class ThreadPoster {
public:
    explicit ThreadPoster(QObject *target);
    void post(std::function<void()> work);
    void shutDown();

private:
    QMutex m_mutex;
    QObject *m_target;
};

} // namespace quendel::standin
