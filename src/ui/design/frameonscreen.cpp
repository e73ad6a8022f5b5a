#include "ui/design/frameonscreen.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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
    m_frameWait.setInterval(framePollInterval);
    connect(&m_frameWait, &QTimer::timeout, this, &FrameOnScreen::fitOnceFramed);
    window.installEventFilter(this);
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
        if (event->type() == QEvent::Show) {
            // The frame arrives with the window manager's answer to the mapping, with no event of its
            // own: it is looked for until it comes, for a short while.
            m_framePolls = 0;
            m_frameWait.start();
        } else if (event->type() == QEvent::Hide) {
            m_frameWait.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameOnScreen::fitOnceFramed()
{
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    // Without a window manager (or before it framed the window) the frame is the client area,
    // which was placed on the screen already; while it reframes the window, the margins Qt reads
    // can briefly be nonsense (a frame smaller than the client area).
    if (frame == client || !frame.contains(client)) {
        if (++m_framePolls >= maximumFramePolls)
            m_frameWait.stop();
        return;
    }
    m_frameWait.stop();
    const QScreen *screen = m_window.screen();
    if (!screen || m_window.isMaximized() || m_window.isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    if (available.contains(frame))
        return;
    const QRect framed = fitted(frame, available);
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect inside = framed.marginsRemoved(margins);
    m_window.setMinimumSize(m_window.minimumSize().boundedTo(inside.size()));
    m_window.setGeometry(inside);
}

} // namespace quendel
