#include "ui/design/workspacesurface.h"

#include "ui/design/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

QPainterPath roundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    const qreal r = qBound<qreal>(0.0, radius, qMin(rect.width(), rect.height()) / 2);
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

WorkspaceSurface::WorkspaceSurface(qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorkspaceSurface::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void WorkspaceSurface::paintSurface(QPainter &painter, const QRectF &rect, qreal cornerRadius)
{
    auto &theme = Theme::shared();
    const bool increasedContrast = theme.appearance().increasedContrast();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPainterPath shape = roundedPath(rect, cornerRadius);
    painter.fillPath(shape, theme.color(palette::surfaceFillColor));
    if (!theme.appearance().reduceTransparency() && !increasedContrast) {
        QLinearGradient sheen(rect.topLeft(), rect.bottomRight());
        sheen.setColorAt(0, QColor(255, 255, 255, qRound(0.025 * 255)));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        painter.fillPath(shape, sheen);
    }
    // The border lies inside the edge: a one-pixel stroke on a path inset by half a pixel.
    painter.setPen(QPen(theme.systemPrimary(increasedContrast ? 0.45 : 0.08), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
    painter.restore();
}

void WorkspaceSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurface(painter, rect(), m_cornerRadius);
}

} // namespace quendel
