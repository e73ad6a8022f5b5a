#pragma once

#include "core/cancellationtoken.h"

#include <QDateTime>
#include <QObject>
#include <QCoro/QCoroTask>
#include <chrono>
#include <list>
#include <memory>

namespace quendel {

/// The source of the current time and of waits. Code that decides by time takes a `Clock&`
/// (defaulting to `Clock::system()`) so tests can drive it with a `ManualClock`.
class Clock {
public:
    virtual ~Clock() = default;

    /// The current wall-clock time, in UTC.
    virtual QDateTime now() const = 0;
    /// Seconds since 1970-01-01T00:00:00Z, with fraction.
    double nowSeconds() const { return double(now().toMSecsSinceEpoch()) / 1000.0; }

    /// Waits `duration` on the calling (main) thread; the waiter resumes from the event loop. Throws `CancellationError` when `token` is
    /// cancelled before or during the wait.
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token = {}) = 0;

    /// The real clock.
    static Clock &system();
};

/// A clock that moves only when a test says so. `advance` wakes every sleeper whose time has come,
/// in deadline order, before it returns.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));

    QDateTime now() const override { return m_now; }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token = {}) override;

    void setNow(const QDateTime &now);
    void advance(std::chrono::milliseconds duration);
    /// Number of sleeps now waiting.
    int pendingSleeps() const { return int(m_sleepers->size()); }

private:
    struct Sleeper {
        QDateTime deadline;
        QObject *waker;
    };
    void wakeDueSleepers();

    QDateTime m_now;
    // Shared with every sleep, which removes its own entry when it runs on: a sleep cancelled
    // as its clock goes runs on after the clock is gone.
    std::shared_ptr<std::list<Sleeper>> m_sleepers = std::make_shared<std::list<Sleeper>>();
};

} // namespace quendel
