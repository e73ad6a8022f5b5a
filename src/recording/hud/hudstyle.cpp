#include "recording/hud/hudstyle.h"

#include <QPainter>
#include <QPainterPath>

namespace quendel::hud {

QColor buttonBaseColor(const ButtonLook &look)
{
    if (!look.isPrimary)
        return white(0.1);
    return look.increasedContrast ? QColor::fromRgbF(0.82f, 0.2f, 0.18f) : recordingColor();
}

qreal buttonOpacity(const ButtonLook &look) { return look.isEnabled ? 1.0 : 0.55; }

qreal buttonScale(const ButtonLook &look) { return look.isPressed && !look.reduceMotion ? 0.985 : 1.0; }

void paintButtonCapsule(QPainter &painter, const QRectF &rect, const ButtonLook &look)
{
    painter.setOpacity(buttonOpacity(look));
    const qreal scale = buttonScale(look);
    if (scale != 1.0) {
        painter.translate(rect.center());
        painter.scale(scale, scale);
        painter.translate(-rect.center());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(buttonBaseColor(look));
    painter.drawRoundedRect(rect, radius, radius);
    const qreal overlay = look.isPressed ? 0.16 : look.isHovered ? 0.09 : 0.0;
    if (overlay > 0) {
        painter.setBrush(white(overlay));
        painter.drawRoundedRect(rect, radius, radius);
    }
    const qreal border = 0.75;
    const QRectF inner = rect.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white(look.isPrimary ? 0.14 : 0.08), border));
    painter.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
}

} // namespace quendel::hud
