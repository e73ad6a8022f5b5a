/*
 * Cuts the window to a one-bit rounded mask when the desktop is not composited, and removes any
 * mask when it is.
 */
#include "ui/design/roundedwindowshape.h"

#include "platform/desktopcompositing.h"

#include <QBitmap>
#include <QPainter>
#include <QWidget>

namespace quendel {

void applyRoundedWindowShape(QWidget &window, double radius)
{
    if (isDesktopCompositing()) {
        window.clearMask();
        return;
    }
    QBitmap shape(window.size());
    // A new bitmap starts uninitialised; color0 marks everything outside the shape.
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(window.rect()), radius, radius);
    painter.end();
    window.setMask(shape);
}

} // namespace quendel
