#include "markdown/pillhoveranimation.h"

#include "core/clock.h"

#include <algorithm>

namespace quendel {

namespace {

qreal smoothstep(qreal t)
{
    t = std::clamp(t, qreal(0), qreal(1));
    return t * t * (3 - 2 * t);
}

} // namespace

PillHoverAnimation::PillHoverAnimation(QObject *parent) : QObject(parent)
{
    m_uptime.start();
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PillHoverAnimation::step);
}

double PillHoverAnimation::nowMilliseconds() const
{
    // Whole milliseconds of the clock keep their precision, unlike seconds since 1970 as a double.
    return m_clock ? double(m_clock->now().toMSecsSinceEpoch()) : double(m_uptime.nsecsElapsed()) / 1e6;
}

qreal PillHoverAnimation::highlight(int index) const
{
    const qreal progress = m_timer.isActive() ? smoothstep((nowMilliseconds() - m_start) / (seconds * 1000)) : 1;
    if (index == m_hovered)
        return progress;
    if (index == m_fading)
        return 1 - progress;
    return 0;
}

void PillHoverAnimation::setHovered(int index, bool animate)
{
    if (index == m_hovered)
        return;
    m_fading = m_hovered;
    m_hovered = index;
    if (animate) {
        m_start = nowMilliseconds();
        m_timer.start();
    } else {
        m_fading = -1;
        m_timer.stop();
    }
    emit changed();
}

void PillHoverAnimation::reset()
{
    m_timer.stop();
    m_hovered = -1;
    m_fading = -1;
}

void PillHoverAnimation::step()
{
    if (nowMilliseconds() - m_start >= seconds * 1000) {
        m_timer.stop();
        m_fading = -1;
    }
    emit changed();
}

} // namespace quendel
