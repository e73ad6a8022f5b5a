#include "ui/design/scrolledcontrolwheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>

namespace quendel {

namespace {

ScrolledControlWheel *installed = nullptr;

/// A control whose value the wheel turns; a scroll bar is the page's own and keeps the wheel.
bool turnsValueOnWheel(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object)
        || (qobject_cast<const QAbstractSlider *>(object) && !qobject_cast<const QScrollBar *>(object));
}

bool insideScrolledPage(const QWidget *widget)
{
    if (widget->isWindow())
        return false;
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(parent))
            return true;
        if (parent->isWindow())
            break;
    }
    return false;
}

} // namespace

void ScrolledControlWheel::install()
{
    if (installed)
        return;
    installed = new ScrolledControlWheel;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

bool ScrolledControlWheel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish && turnsValueOnWheel(watched)) {
        // Qt hands the focus to a wheel-focus control before any filter sees the wheel: such a
        // control is focused by a click or Tab only.
        auto *control = static_cast<QWidget *>(watched);
        if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    } else if (event->type() == QEvent::Wheel && turnsValueOnWheel(watched)) {
        auto *control = static_cast<QWidget *>(watched);
        if (!control->hasFocus() && insideScrolledPage(control)) {
            // Left unaccepted, Qt hands the wheel on to the parents, up to the page that scrolls.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quendel
