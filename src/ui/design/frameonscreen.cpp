#include "ui/design/frameonscreen.h"

#include "platform/windowframenotices.h"
#include "platform/windowplacement.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quendel {

void FrameOnScreen::keep(QWidget &window)
{
    if (!window.findChild<FrameOnScreen *>(QString(), Qt::FindDirectChildrenOnly))
        new FrameOnScreen(window);
}

FrameOnScreen::FrameOnScreen(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
    window.installEventFilter(this);
    // Queued: the notice comes while Qt reads the X server's events, and fitting asks it again.
    connect(&WindowFrameNotices::shared(), &WindowFrameNotices::frameAnnounced, this,
            [this](WId id) {
                if (m_fitPending && m_window.internalWinId() == id)
                    fitOnceFramed();
            },
            Qt::QueuedConnection);
}

QRect FrameOnScreen::fitted(QRect wanted, const QRect &available)
{
    wanted.setSize(wanted.size().boundedTo(available.size()));
    wanted.moveLeft(qBound(available.left(), wanted.left(), available.right() + 1 - wanted.width()));
    wanted.moveTop(qBound(available.top(), wanted.top(), available.bottom() + 1 - wanted.height()));
    return wanted;
}

bool FrameOnScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            // A frame announced already (the window shown again) counts at once; else its notice does.
            m_fitPending = true;
            QTimer::singleShot(0, this, &FrameOnScreen::fitOnceFramed);
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            m_fitPending = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameOnScreen::fitOnceFramed()
{
    QWindow *handle = m_window.windowHandle();
    if (!m_fitPending || !handle || !m_window.isVisible())
        return;
    // Without a window manager (or before it framed the window) there is no frame to fit: the
    // client area was placed on the screen already.
    const std::optional<QMargins> margins = announcedFrame(*handle);
    if (!margins)
        return;
    m_fitPending = false;
    const QScreen *screen = m_window.screen();
    if (!screen || m_window.isMaximized() || m_window.isFullScreen())
        return;
    // Where the X server shows the client area; Qt may not have heard of the window manager's move.
    const QRect client(placedWindowPosition(*handle).value_or(m_window.geometry().topLeft()), m_window.size());
    const QRect frame = client.marginsAdded(*margins);
    const QRect available = screen->availableGeometry();
    if (available.contains(frame))
        return;
    const QRect inside = fitted(frame, available).marginsRemoved(*margins);
    m_window.setMinimumSize(m_window.minimumSize().boundedTo(inside.size()));
    m_window.setGeometry(inside);
}

} // namespace quendel
