/*
 * Derives one shared sweep position from a single elapsed clock and runs a 33 ms timer only while
 * the subscriber set is non-empty.
 */
#include "transcripts/reader/shimmerclock.h"

namespace quendel {

ShimmerClock &ShimmerClock::shared()
{
    static ShimmerClock *clock = new ShimmerClock;
    return *clock;
}

ShimmerClock::ShimmerClock()
{
    m_clock.start();
    m_timer.setInterval(33);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ShimmerClock::ticked);
}

qreal ShimmerClock::phase() const
{
    // The modulo keeps the result below 1: 2700 ms gives 2700 % 1800 = 900, thus 0.5.
    return qreal(m_clock.elapsed() % periodMs) / periodMs;
}

void ShimmerClock::subscribe(const QObject *subscriber)
{
    m_subscribers.insert(subscriber);
    if (!m_timer.isActive())
        m_timer.start();
}

void ShimmerClock::unsubscribe(const QObject *subscriber)
{
    m_subscribers.remove(subscriber);
    if (m_subscribers.isEmpty())
        m_timer.stop();
}

} // namespace quendel
