/*
 * Paints a rounded button from a few plain values and keeps no state besides which of the two
 * looks it has. `paint` takes fill and caption colours from the colour methods for the given
 * scheme and fades the whole drawing by `opacity`. The caller passes the state and the scheme anew
 * with each paint.
 */
#include "transcripts/librarypanel/renamedialogbuttonstyle.h"

#include "ui/design/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

/// The desktop's primary label colour for `scheme`: dark in the light appearance, light in the dark one.
QColor primaryLabel(ColorScheme scheme, qreal opacity = 1.0)
{
    QColor colour = scheme == ColorScheme::Dark ? QColor(Qt::white) : QColor(Qt::black);
    colour.setAlphaF(float(opacity));
    return colour;
}

} // namespace

// Disabled wins over pressed, so a button disabled while held down shows 0.4, not 0.75.
qreal RenameDialogButtonStyle::opacity(bool enabled, bool pressed)
{
    if (!enabled)
        return 0.4;
    return pressed ? 0.75 : 1.0;
}

QColor RenameDialogButtonStyle::captionColor(ColorScheme scheme) const
{
    // The primary button looks as every primary action of the application does.
    return isPrimary ? palette::primaryButtonLabelColor.resolve(scheme) : primaryLabel(scheme);
}

QColor RenameDialogButtonStyle::fillColor(ColorScheme scheme) const
{
    return isPrimary ? palette::workspaceAccentColor.resolve(scheme) : primaryLabel(scheme, 0.035);
}

void RenameDialogButtonStyle::paint(QPainter &painter, const QRect &rect, const QString &caption, bool enabled,
                                    bool pressed, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies with the colours' own alpha: the secondary border at 0.14 is drawn at 0.056 when
    // disabled.
    painter.setOpacity(opacity(enabled, pressed));
    QPainterPath shape;
    // Half a point inside on each side, because the 1-point border is centred on the path and
    // would otherwise be cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, fillColor(scheme));
    if (!isPrimary)
        painter.strokePath(shape, QPen(primaryLabel(scheme, 0.14), 1));
    painter.setFont(Theme::uiFont(14, QFont::DemiBold));
    painter.setPen(captionColor(scheme));
    painter.drawText(rect, Qt::AlignCenter, caption);
    painter.restore();
}

} // namespace quendel
