/*
 * Lays a transparent child over the whole panel and strokes a one-pixel rounded line on it. An
 * event filter on the panel keeps the overlay at the panel's size and on top of its siblings.
 */
#include "settings/settingswindowedge.h"

#include "settings/settingswindowcolors.h"
#include "ui/design/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

SettingsWindowEdge::SettingsWindowEdge(QWidget &panel, qreal cornerRadius)
    : QWidget(&panel)
    , m_panel(panel)
    , m_cornerRadius(cornerRadius)
{
    setObjectName(QStringLiteral("settingsWindowEdge"));
    // The overlay covers the whole panel, so without this it would take the clicks meant for the
    // header and the content.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(panel.rect());
    panel.installEventFilter(this);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

bool SettingsWindowEdge::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_panel) {
        if (event->type() == QEvent::Resize)
            setGeometry(m_panel.rect());
        else if (event->type() == QEvent::ChildAdded)
            raise(); // above content added later
    }
    // The event is only observed; the base class returns false, so the panel still handles it.
    return QWidget::eventFilter(watched, event);
}

void SettingsWindowEdge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath edge;
    // A pen of width 1 is centred on its path, so half a pixel of inset keeps the line inside the
    // widget. On a panel 600 wide the path runs from 0.5 to 599.5 and the line fills the first and
    // last pixel columns; radius 17.5 plus half the pen gives the panel's 18.
    edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius - 0.5, m_cornerRadius - 0.5);
    painter.setPen(QPen(Theme::shared().color(settingswindowcolors::windowEdge), 1));
    painter.drawPath(edge);
}

} // namespace quendel
