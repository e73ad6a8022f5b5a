#include "ui/design/workspacesidebarbackground.h"

#include "ui/design/theme.h"

#include <QPainter>

namespace quendel {

WorkspaceSidebarBackground::WorkspaceSidebarBackground(QWidget *parent)
    : QWidget(parent)
{
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorkspaceSidebarBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::shared().color(palette::sidebarBackgroundColor));
}

} // namespace quendel
