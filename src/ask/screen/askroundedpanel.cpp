#include "ask/screen/askroundedpanel.h"

#include "ui/design/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quendel {

AskRoundedPanel::AskRoundedPanel(qreal radius, qreal fillOpacity, std::optional<qreal> strokeOpacity, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fillOpacity(fillOpacity)
    , m_strokeOpacity(strokeOpacity)
{
}

void AskRoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px line inside the edge: the path runs half a pixel in.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    painter.fillPath(shape, Theme::shared().color(palette::workspacePrimaryTextColor, m_fillOpacity));
    if (m_strokeOpacity) {
        painter.setPen(QPen(Theme::shared().color(palette::workspacePrimaryTextColor, *m_strokeOpacity), 1));
        painter.drawPath(shape);
    }
}

} // namespace quendel
