#pragma once

#include <QColor>

class QWidget;

namespace quendel {

struct DynamicColor;

/// Draws `widget`'s text in `color`, the same in both appearances (a status red or green).
void setTextColor(QWidget *widget, const QColor &color);
/// Draws `widget`'s text in the named `color` at `opacity`, resolved again whenever the theme's
/// appearance changes.
void setTextColor(QWidget *widget, const DynamicColor &color, qreal opacity = 1.0);
/// Lets what lies behind a field (a line edit on a tinted bar) show through its background.
void setClearBackground(QWidget *field);

} // namespace quendel
