/*
 * Polls a reader function on a timer and turns its answers into change signals. The timer exists
 * only between start() and stop(), so it also serves as the started flag.
 */
#include "platform/screensharingmonitor.h"

#include "platform/screenwatcherprobe.h"

namespace quendel {

ScreenSharingMonitor::ScreenSharingMonitor(Reader readSharingState, QObject *parent)
    : QObject(parent)
    , m_readSharingState(readSharingState ? std::move(readSharingState) : Reader(&isScreenWatcherPresent))
{
}

void ScreenSharingMonitor::start()
{
    tick();
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(250);
    connect(m_timer.get(), &QTimer::timeout, this, &ScreenSharingMonitor::tick);
    m_timer->start();
}

void ScreenSharingMonitor::stop()
{
    m_timer.reset();
    // After a restart the first sample is compared with false, so it signals only if sharing is
    // found then.
    m_isScreenSharing = false;
}

void ScreenSharingMonitor::tick()
{
    const bool sharing = m_readSharingState();
    if (sharing == m_isScreenSharing)
        return;
    m_isScreenSharing = sharing;
    Q_EMIT screenSharingChanged();
}

} // namespace quendel
