#include "ui/design/workspacetintedframe.h"

#include "ui/design/theme.h"

#include <QPainter>

namespace quendel {

WorkspaceTintedFrame::WorkspaceTintedFrame(const DynamicColor &tint, qreal fillOpacity, qreal borderOpacity,
                                           qreal cornerRadius, QWidget *parent)
    : QFrame(parent)
    , m_tint(tint)
    , m_fillOpacity(fillOpacity)
    , m_borderOpacity(borderOpacity)
    , m_cornerRadius(cornerRadius)
{
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QColor WorkspaceTintedFrame::fillColor() const
{
    return Theme::shared().color(m_tint, m_fillOpacity);
}

QColor WorkspaceTintedFrame::borderColor() const
{
    return Theme::shared().color(m_tint, m_borderOpacity);
}

void WorkspaceTintedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
}

} // namespace quendel
