#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace quendel::test {

/// The processor time the calling thread has used, in milliseconds.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

/// The processor time the calling thread has spent in its own code (not in the kernel on its
/// behalf), in milliseconds.
inline double threadUserCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec) * 1000.0 + double(usage.ru_utime.tv_usec) / 1000.0;
}

/// The longest stretch between two turns of the event loop while it lives, on the clock and in the
/// main thread's own processor time: a loaded machine that leaves the thread waiting stretches the
/// first, only work done without returning to the loop stretches the second.
class EventLoopWatch {
public:
    EventLoopWatch()
    {
        m_timer.setInterval(2);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTurn.restart());
            const double cpu = threadCpuMs();
            m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
            m_lastCpu = cpu;
            const double user = threadUserCpuMs();
            m_longestUserBusy = std::max(m_longestUserBusy, user - m_lastUserCpu);
            m_lastUserCpu = user;
        });
        restart();
        m_timer.start();
    }

    /// Counts from now: the test's own work before it (making a window, grabbing it) is not the loop's.
    void restart()
    {
        m_sinceTurn.start();
        m_lastCpu = threadCpuMs();
        m_lastUserCpu = threadUserCpuMs();
    }

    qint64 longestGapMs() const { return m_longest; }
    double longestBusyMs() const { return m_longestBusy; }
    /// As `longestBusyMs`, counting only the thread's own code: file work leaves out the time the
    /// kernel spends on it, which a loaded machine (reclaiming memory for the page cache) stretches.
    double longestUserBusyMs() const { return m_longestUserBusy; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTurn;
    qint64 m_longest = 0;
    double m_lastCpu = 0;
    double m_longestBusy = 0;
    double m_lastUserCpu = 0;
    double m_longestUserBusy = 0;
};

} // namespace quendel::test
