#include "platform/notifications/boottimeclock.h"

#include <QCoro/QCoroSignal>
#include <QSocketNotifier>
#include <sys/timerfd.h>
#include <unistd.h>

namespace quendel {

namespace {

/// Resumes the sleeper from the timer or from a cancellation.
class BootTimeWaker : public QObject {
    Q_OBJECT
public:
    void fire() { Q_EMIT fired(); }
Q_SIGNALS:
    void fired();
};

/// Closes the timer's descriptor when the wait ends.
struct TimerDescriptor {
    int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    ~TimerDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QDateTime BootTimeClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

QCoro::Task<void> BootTimeClock::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    token.throwIfCancelled();
    if (duration.count() <= 0)
        co_return;
    const TimerDescriptor timer;
    if (timer.fd < 0) {
        // A kernel without the boot-time clock: waits that stop during sleep are the best there is.
        auto waiting = Clock::system().sleep(duration, token);
        co_await std::move(waiting);
        co_return;
    }
    itimerspec due{};
    due.it_value.tv_sec = duration.count() / 1000;
    due.it_value.tv_nsec = (duration.count() % 1000) * 1'000'000;
    timerfd_settime(timer.fd, 0, &due, nullptr);

    BootTimeWaker waker;
    QSocketNotifier notifier(timer.fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &waker, &BootTimeWaker::fire);
    const auto registration = token.onCancel(
        [&waker] { QMetaObject::invokeMethod(&waker, &BootTimeWaker::fire, Qt::QueuedConnection); });
    co_await qCoro(&waker, &BootTimeWaker::fired);
    notifier.setEnabled(false);
    token.throwIfCancelled();
}

} // namespace quendel

#include "boottimeclock.moc"
