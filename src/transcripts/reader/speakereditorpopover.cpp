/*
 * Floats the given content in a tool window and decides which clicks close it. Showing the window
 * installs an application-wide event filter, and hiding it removes the filter and announces the
 * close. While closing is refused, the close event is ignored and outside presses are consumed;
 * dismissing sets a flag that overrides the refusal for the span of one close call.
 */
#include "transcripts/reader/speakereditorpopover.h"

#include "ui/design/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace quendel {

SpeakerEditorPopover::SpeakerEditorPopover(QWidget *content, QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_content(content)
{
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

void SpeakerEditorPopover::showBelow(QWidget *anchor)
{
    // The size must be settled first, because the placement below reads the width and height.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    if (QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // The inner max keeps the upper bound from falling below the left edge when the popover is
        // wider than the screen, which std::clamp requires.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width())));
        if (at.y() + height() > available.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
    }
    move(at);
    show();
    activateWindow();
    m_content->setFocus(Qt::PopupFocusReason);
}

void SpeakerEditorPopover::dismiss()
{
    m_dismissing = true;
    close();
    m_dismissing = false;
}

void SpeakerEditorPopover::closeEvent(QCloseEvent *event)
{
    if (m_refusesToClose && !m_dismissing) {
        event->ignore();
        return;
    }
    QFrame::closeEvent(event);
}

void SpeakerEditorPopover::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    qApp->installEventFilter(this);
}

bool SpeakerEditorPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        // Pop-up lists of the form (a combo box's) are windows of their own but belong inside.
        bool inside = geometry().contains(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        // Climbing the parents counts a press in a combo box's list as inside although it may lie
        // beyond this frame's geometry.
        for (auto *widget = static_cast<QWidget *>(watched); widget && !inside; widget = widget->parentWidget())
            inside = widget == this;
        if (!inside && !m_refusesToClose) {
            close();
        } else if (!inside) {
            // While refusing, the outside click is swallowed so that it changes nothing behind.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void SpeakerEditorPopover::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

} // namespace quendel
