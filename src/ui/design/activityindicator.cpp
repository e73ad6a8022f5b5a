/*
 * Draws a faint ring with a stronger arc over it and keeps it turning while the widget is visible
 * and motion is allowed. Show, hide and theme changes all lead to updateTimer, which alone starts
 * and stops the timer. A tick only asks for a repaint; paintEvent works out the angle from the
 * time, so late or lost ticks never slow the turn.
 */
#include "ui/design/activityindicator.h"

#include "ui/design/theme.h"

#include <QDateTime>
#include <QPainter>

namespace quendel {

ActivityIndicator::ActivityIndicator(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    m_timer.setInterval(1000 / 60);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        updateTimer();
        update();
    });
}

void ActivityIndicator::paintEvent(QPaintEvent *)
{
    auto &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = qMax<qreal>(1.5, m_diameter / 8.0);
    // A pen is centred on its path, so half the stroke is taken off each side to keep it inside
    // the widget.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);

    QPen track(theme.color(palette::workspaceSecondaryTextColor, 0.25), stroke);
    painter.setPen(track);
    painter.drawEllipse(ring);

    // One turn a second, from the wall clock so every indicator turns in step.
    const qreal turn = theme.reduceMotion() ? 0.0 : qreal(QDateTime::currentMSecsSinceEpoch() % 1000) / 1000.0;
    // drawArc counts sixteenths of a degree anticlockwise from three o'clock. Subtracting the turn
    // makes it clockwise: 0 starts at the top, 0.25 at three o'clock.
    const int start = int((90.0 - turn * 360.0) * 16);
    QPen arc(theme.color(palette::workspaceSecondaryTextColor), stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(ring, start, -100 * 16);
}

void ActivityIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void ActivityIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void ActivityIndicator::updateTimer()
{
    if (isVisible() && !Theme::shared().reduceMotion())
        m_timer.start();
    else
        m_timer.stop();
}

} // namespace quendel
