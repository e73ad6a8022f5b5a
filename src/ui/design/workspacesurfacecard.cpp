#include "ui/design/workspacesurfacecard.h"

#include "ui/design/theme.h"
#include "ui/design/workspacesurface.h"

#include <QPainter>

namespace quendel {

WorkspaceSurfaceCard::WorkspaceSurfaceCard(QWidget *parent, qreal cornerRadius)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorkspaceSurfaceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    WorkspaceSurface::paintSurface(painter, QRectF(rect()), m_cornerRadius);
}

} // namespace quendel
