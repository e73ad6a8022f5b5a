#include "ui/design/textcolor.h"

#include <QPalette>
#include <QWidget>

namespace quendel {

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    widget->setPalette(colors);
}

} // namespace quendel
