#include "workspaceadmin/workspaceadminprimaryaction.h"

#include "ui/design/focusring.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr qreal horizontalPadding = 12;
constexpr qreal cornerRadius = 6;

} // namespace

WorkspaceAdminPrimaryAction::WorkspaceAdminPrimaryAction(const QString &text, bool destructive, QWidget *parent)
    : QPushButton(text, parent)
    , m_destructive(destructive)
{
    setFont(Theme::uiFont(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // The keyboard's ring is the application's, along the button's corners.
    setProperty(FocusRing::radiusProperty, cornerRadius);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void WorkspaceAdminPrimaryAction::setDestructive(bool destructive)
{
    m_destructive = destructive;
    update();
}

QColor WorkspaceAdminPrimaryAction::tint() const
{
    return m_destructive ? QColor::fromRgb(destructiveTint) : Theme::shared().color(palette::workspaceAccentColor);
}

QSize WorkspaceAdminPrimaryAction::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal iconWidth = icon().isNull() ? 0 : 20;
    return {qMax(72, qCeil(metrics.horizontalAdvance(text()) + iconWidth + 2 * horizontalPadding)),
            qMax(28, qCeil(metrics.height() + 10))};
}

void WorkspaceAdminPrimaryAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.8 : 1.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, tint());

    QRectF area = QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QFontMetricsF metrics(font());
    const QString label = metrics.elidedText(text(), Qt::ElideRight, area.width());
    if (!icon().isNull()) {
        const qreal total = 20 + metrics.horizontalAdvance(label);
        const qreal left = area.center().x() - total / 2;
        icon().paint(&painter, QRect(int(left), int(area.center().y() - 7), 14, 14));
        area.setLeft(left + 20);
        painter.setFont(font());
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft, label);
    } else {
        painter.setFont(font());
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignCenter, label);
    }
}

} // namespace quendel
