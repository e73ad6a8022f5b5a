#include "ui/design/textcolor.h"

#include "ui/design/theme.h"
#include "ui/design/themefollowing.h"

#include <QPalette>
#include <QWidget>

namespace quendel {

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    widget->setPalette(colors);
}

void setTextColor(QWidget *widget, const DynamicColor &color, qreal opacity)
{
    // Only the text role is the widget's own: every other role still follows the application's.
    setThemedPaletteColor(widget, QPalette::WindowText, color, opacity);
}

void setClearBackground(QWidget *field)
{
    QPalette colors = field->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(colors);
}

} // namespace quendel
