#include "ui/design/focusring.h"

#include "ui/design/palette.h"
#include "ui/design/scrollintoview.h"
#include "ui/design/theme.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quendel {

/// The ring itself: a child laid over the whole of its widget that draws the outline inside the
/// widget's edge and lets every click through.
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
        // The accent at the edge shows against the page; inside it, a band of the colour drawn on
        // the accent shows against a control filled with the accent (a primary button, a switch
        // that is on), where the accent alone would vanish.
        constexpr qreal width = 2;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QVariant shape = target()->property(FocusRing::radiusProperty);
        const qreal corner = shape.isValid() ? shape.toReal() : 6;
        const qreal radius = std::min<qreal>(corner, std::min(height(), this->width()) / 2.0);
        const Theme &theme = Theme::shared();
        const QColor bands[] = {theme.color(palette::workspaceAccentColor), theme.color(palette::primaryButtonLabelColor)};
        for (int band = 0; band < 2; ++band) {
            const qreal inset = width * band + width / 2;
            painter.setPen(QPen(bands[band], width));
            const qreal bent = std::max<qreal>(0, radius - width * band);
            painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), bent, bent);
        }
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

QWidget *FocusRing::lastPressed()
{
    return installed ? installed->m_lastPressed.data() : nullptr;
}

bool FocusRing::keyboardMode()
{
    return installed && installed->m_keyboardMode;
}

bool FocusRing::showsOn(const QWidget *widget)
{
    return widget && widget->hasFocus() && keyboardMode();
}

void FocusRing::repaintOnModeChange(QWidget &widget)
{
    if (installed)
        connect(installed, &FocusRing::keyboardModeChanged, &widget, qOverload<>(&QWidget::update));
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Only the keys that walk the focus start keyboard use; Return, typing and shortcuts do not.
        // In a popover too, which is a window of its own rows; only a menu and a picker's list mark
        // their current item themselves.
        const QWidget *popup = QApplication::activePopupWidget();
        if (popup && (qobject_cast<const QMenu *>(popup) || qobject_cast<QAbstractItemView *>(QApplication::focusWidget())))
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
    }
    case QEvent::FocusIn: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget != QApplication::focusWidget())
            break;
        // The reason alone says nothing of the user's hands: Qt gives the Tab reason when a clicked
        // control disables itself and when a dialog opened by a click takes its first focus.
        surround(m_keyboardMode ? widget : nullptr);
        if (m_keyboardMode)
            scrollIntoView(*widget);
        break;
    }
    case QEvent::MouseButtonPress:
        // A click anywhere ends keyboard mode, also on a widget that takes no focus.
        if (auto *pressed = qobject_cast<QWidget *>(watched); pressed && !qobject_cast<QMenu *>(watched)) {
            // A press a widget ignores goes on to its parents: the first widget it reached was pressed.
            const quint64 time = static_cast<QMouseEvent *>(event)->timestamp();
            if (!m_lastPressed || time != m_lastPressTime || !pressed->isAncestorOf(m_lastPressed))
                m_lastPressed = pressed;
            m_lastPressTime = time;
            setKeyboardMode(false);
        }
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
    if (on && focus)
        scrollIntoView(*focus);
    emit keyboardModeChanged();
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
