#include "ui/design/focusring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QMenu>

namespace quendel {

namespace {

FocusRing *installed = nullptr;

} // namespace

void FocusRing::install()
{
    if (installed)
        return;
    installed = new FocusRing;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

QWidget *FocusRing::target()
{
    if (!installed || !installed->m_frame || !installed->m_frame->isVisible())
        return nullptr;
    return installed->m_frame->widget();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget != QApplication::focusWidget())
            break;
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            m_keyboardMode = true;
            break;
        case Qt::MouseFocusReason:
            m_keyboardMode = false;
            break;
        default:
            // A window or popup giving the focus back, or a program moving it: the ring stays as
            // the user last chose.
            break;
        }
        surround(m_keyboardMode ? widget : nullptr);
        break;
    }
    case QEvent::MouseButtonPress:
        // A click anywhere ends keyboard mode, also on a widget that takes no focus.
        if (m_keyboardMode && qobject_cast<QWidget *>(watched) && !qobject_cast<QMenu *>(watched)) {
            m_keyboardMode = false;
            surround(nullptr);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::surround(QWidget *widget)
{
    // Menus and windows draw their own current item; a frame cannot sit outside a window.
    if (widget && (widget->isWindow() || qobject_cast<QMenu *>(widget)))
        widget = nullptr;
    if (!widget) {
        if (m_frame)
            m_frame->setWidget(nullptr);
        return;
    }
    // The frame is a child of the widget's parent and goes with it: made again when gone.
    if (!m_frame)
        m_frame = new QFocusFrame;
    m_frame->setWidget(widget);
}

} // namespace quendel
