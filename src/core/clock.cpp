#include "core/clock.h"

#include "core/error.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimeZone>

namespace quendel {

namespace {

/// Resumes a sleeping coroutine: from its timer, from a cancellation, or from a manual clock.
class SleepWaker : public QObject {
    Q_OBJECT
public:
    void fire() { Q_EMIT fired(); }
    /// Fires on this object's thread, whichever thread cancels: at once on its own thread (the
    /// sleeper resumes through a queued connection, so a cancelled sleep ends within one
    /// event-loop turn), else queued there.
    CancellationToken::Registration wakeOnCancel(const CancellationToken &token)
    {
        return token.onCancel([this] {
            if (QThread::currentThread() == thread())
                fire();
            else
                QMetaObject::invokeMethod(this, &SleepWaker::fire, Qt::QueuedConnection);
        });
    }
Q_SIGNALS:
    void fired();
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken token) override
    {
        token.throwIfCancelled();
        SleepWaker waker;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &waker, &SleepWaker::fire);
        // QTimer tops out near 24.8 days: long waits re-arm until the deadline.
        constexpr std::chrono::milliseconds maxInterval{std::numeric_limits<int>::max() / 2};
        auto remaining = duration;
        auto registration = waker.wakeOnCancel(token);
        while (remaining.count() > 0 && !token.isCancelled()) {
            const auto step = std::min(remaining, maxInterval);
            timer.start(step);
            co_await qCoro(&waker, &SleepWaker::fired);
            remaining -= step;
        }
        token.throwIfCancelled();
    }
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
}

QCoro::Task<void> ManualClock::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    if (duration.count() <= 0)
        co_return;
    SleepWaker waker;
    auto registration = waker.wakeOnCancel(token);
    const auto sleepers = m_sleepers;
    auto it = sleepers->insert(sleepers->end(), Sleeper{m_now.addMSecs(duration.count()), &waker});
    co_await qCoro(&waker, &SleepWaker::fired);
    sleepers->erase(it);
    token.throwIfCancelled();
}

void ManualClock::setNow(const QDateTime &now)
{
    m_now = now;
    wakeDueSleepers();
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    m_now = m_now.addMSecs(duration.count());
    wakeDueSleepers();
}

void ManualClock::wakeDueSleepers()
{
    std::vector<QPointer<QObject>> due;
    std::vector<std::pair<QDateTime, QObject *>> ordered;
    for (const auto &sleeper : *m_sleepers) {
        if (sleeper.deadline <= m_now)
            ordered.emplace_back(sleeper.deadline, sleeper.waker);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[deadline, waker] : ordered)
        due.emplace_back(waker);
    for (auto &waker : due) {
        if (waker)
            static_cast<SleepWaker *>(waker.data())->fire();
    }
    // Coroutines resume through queued signal connections: deliver them now, so every due
    // sleeper has run on by the time advance() returns.
    QCoreApplication::sendPostedEvents();
}

} // namespace quendel

#include "clock.moc"
