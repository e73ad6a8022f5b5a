#include "settings/billingusagebar.h"

#include "ui/design/palette.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quendel {

BillingUsageBar::BillingUsageBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void BillingUsageBar::setUsage(qint64 used, qint64 limit)
{
    m_total = limit > 0 ? limit : 1;
    m_value = std::min(used, m_total);
    update();
}

void BillingUsageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect());
    const qreal radius = track.height() / 2;
    painter.setBrush(Theme::shared().systemPrimary(0.1));
    painter.drawRoundedRect(track, radius, radius);
    const double fraction = std::clamp(double(m_value) / double(m_total), 0.0, 1.0);
    if (fraction <= 0)
        return;
    QRectF filled = track;
    filled.setWidth(std::max(track.height(), track.width() * fraction));
    painter.setBrush(Theme::shared().color(palette::workspaceAccentColor));
    painter.drawRoundedRect(filled, radius, radius);
}

} // namespace quendel
