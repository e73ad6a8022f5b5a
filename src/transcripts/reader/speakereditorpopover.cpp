#include "transcripts/reader/speakereditorpopover.h"

#include "ui/design/theme.h"

#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace quendel {

SpeakerEditorPopover::SpeakerEditorPopover(QWidget *content, QWidget *parent)
    : QFrame(parent, Qt::Popup)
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
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    if (QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width())));
        if (at.y() + height() > available.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
    }
    move(at);
    show();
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

void SpeakerEditorPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

} // namespace quendel
