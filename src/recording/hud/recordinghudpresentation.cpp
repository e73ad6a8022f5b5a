/*
 * Holds the minimized and always-on-top flags, signals their changes, and forwards to the window
 * through two optional callbacks.
 */
#include "recording/hud/recordinghudpresentation.h"

namespace quendel {

RecordingHUDPresentation::RecordingHUDPresentation(QObject *parent)
    : QObject(parent)
{
}

void RecordingHUDPresentation::setMinimized(bool minimized)
{
    if (minimized == m_isMinimized)
        return;
    m_isMinimized = minimized;
    Q_EMIT isMinimizedChanged();
}

void RecordingHUDPresentation::setAlwaysOnTop(bool alwaysOnTop)
{
    if (alwaysOnTop != m_isAlwaysOnTop) {
        m_isAlwaysOnTop = alwaysOnTop;
        Q_EMIT isAlwaysOnTopChanged();
    }
    // Runs for an unchanged value too, so a repeated call reapplies the flag to the window.
    if (m_window && m_applier)
        m_applier(*m_window, alwaysOnTop);
}

void RecordingHUDPresentation::resize() const
{
    if (m_onResize)
        m_onResize();
}

} // namespace quendel
