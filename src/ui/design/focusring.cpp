#include "ui/design/focusring.h"

#include "ui/design/palette.h"
#include "ui/design/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace quendel {

/// The ring itself: a child laid over the whole of its widget that draws the accent outline inside
/// the widget's edge and lets every click through.
class FocusRingOverlay : public QWidget {
public:
    explicit FocusRingOverlay(QWidget *target)
        : QWidget(target)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        target->installEventFilter(this);
        follow();
        show();
    }

    QWidget *target() const { return parentWidget(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
            follow();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (target()->property(FocusRing::ownRingProperty).toBool())
            return;
        constexpr qreal width = 2;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::shared().color(palette::workspaceAccentColor), width));
        painter.setBrush(Qt::NoBrush);
        const QVariant shape = target()->property(FocusRing::radiusProperty);
        const qreal corner = shape.isValid() ? shape.toReal() : 6;
        const qreal radius = std::min<qreal>(corner, std::min(height(), this->width()) / 2.0);
        painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
    }

private:
    void follow()
    {
        setGeometry(parentWidget()->rect());
        raise();
    }
};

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
    if (!installed || !installed->m_overlay)
        return nullptr;
    return installed->m_overlay->target();
}

bool FocusRing::keyboardMode()
{
    return installed && installed->m_keyboardMode;
}

bool FocusRing::showsOn(const QWidget *widget)
{
    return widget && widget->hasFocus() && keyboardMode();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Only the keys that walk the focus start keyboard use; Return, typing and shortcuts do not,
        // nor keys a popup (a menu, a picker's list) takes for its own current item.
        if (QApplication::activePopupWidget())
            break;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            setKeyboardMode(true);
            break;
        default:
            break;
        }
        break;
    case QEvent::FocusIn: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget != QApplication::focusWidget())
            break;
        // The reason alone says nothing of the user's hands: Qt gives the Tab reason when a clicked
        // control disables itself and when a dialog opened by a click takes its first focus.
        surround(m_keyboardMode ? widget : nullptr);
        break;
    }
    case QEvent::MouseButtonPress:
        // A click anywhere ends keyboard mode, also on a widget that takes no focus.
        if (qobject_cast<QWidget *>(watched) && !qobject_cast<QMenu *>(watched))
            setKeyboardMode(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FocusRing::setKeyboardMode(bool on)
{
    if (m_keyboardMode == on)
        return;
    m_keyboardMode = on;
    // An arrow that moves within the focused list rings it at once; a Tab moves the ring on next.
    QWidget *focus = QApplication::focusWidget();
    surround(on ? focus : nullptr);
    // Controls that draw their own ring repaint as it comes and goes.
    if (focus)
        focus->update();
}

void FocusRing::surround(QWidget *widget)
{
    // Menus and windows draw their own current item.
    if (widget && (widget->isWindow() || qobject_cast<QMenu *>(widget)))
        widget = nullptr;
    if (widget) {
        if (auto *host = qobject_cast<QWidget *>(widget->property(hostProperty).value<QObject *>()))
            widget = host;
    }
    if (m_overlay && m_overlay->target() == widget)
        return;
    QPointer<QWidget> previous = m_overlay ? m_overlay->target() : nullptr;
    // The overlay belongs to its widget and goes with it.
    delete m_overlay.data();
    if (widget)
        m_overlay = new FocusRingOverlay(widget);
    for (QWidget *changed : {previous.data(), widget}) {
        if (!changed || !changed->property(ownRingProperty).toBool())
            continue;
        changed->update();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(changed))
            area->viewport()->update();
    }
}

} // namespace quendel
