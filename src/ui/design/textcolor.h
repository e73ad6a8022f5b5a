#pragma once

#include <QColor>

class QWidget;

namespace quendel {

/// Draws `widget`'s text in `color`.
void setTextColor(QWidget *widget, const QColor &color);

} // namespace quendel
