#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace quendel::hud {

/// The HUD's recording red: the status dot while recording, the level bars, primary buttons.
inline QColor recordingColor() { return QColor::fromRgbF(1.0f, 0.345f, 0.325f); }

/// White at `opacity`, the HUD's only other ink.
inline QColor white(qreal opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

/// How a HUD button looks right now.
struct ButtonLook {
    bool isPrimary = false;
    bool isEnabled = true;
    bool isHovered = false;
    bool isPressed = false;
    bool increasedContrast = false;
    bool reduceMotion = false;
};

/// The base fill of a HUD button: red (darker under increased contrast) or translucent white.
QColor buttonBaseColor(const ButtonLook &look);

/// Paints a HUD button's capsule (fill, hover/press overlay, inner border) at its opacity and
/// press scale; the caller draws the label over it with the same painter state.
void paintButtonCapsule(QPainter &painter, const QRectF &rect, const ButtonLook &look);

/// 0.55 while disabled, 1 otherwise.
qreal buttonOpacity(const ButtonLook &look);

/// 0.985 while pressed, 1 otherwise and always under reduce motion.
qreal buttonScale(const ButtonLook &look);

} // namespace quendel::hud
