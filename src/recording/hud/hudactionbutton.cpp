#include "recording/hud/hudactionbutton.h"

#include "recording/hud/hudstyle.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace quendel {

HUDActionButton::HUDActionButton(const QString &title, const QString &symbol, bool isPrimary, bool compact, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_isPrimary(isPrimary)
    , m_compact(compact)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(title.isEmpty() ? 0 : 30);
    setSizePolicy(title.isEmpty() ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HUDActionButton::sizeHint() const
{
    if (text().isEmpty())
        return {24, 24};
    const QFontMetricsF metrics(Theme::uiFont(titleSize(), QFont::DemiBold));
    return {int(std::ceil(metrics.horizontalAdvance(text()) + symbolSize() + 4 + 2 * horizontalPadding())), 30};
}

QSize HUDActionButton::minimumSizeHint() const { return {text().isEmpty() ? 24 : 0, text().isEmpty() ? 24 : 30}; }

void HUDActionButton::ignorePressesUntilQuiet(int quietMilliseconds)
{
    m_quiet = quietMilliseconds;
    m_sinceIgnored.start();
}

void HUDActionButton::mousePressEvent(QMouseEvent *event)
{
    if (m_sinceIgnored.isValid() && m_sinceIgnored.elapsed() < m_quiet) {
        // Taken, so it reaches nothing beneath: the release then makes no click either.
        m_sinceIgnored.start();
        event->accept();
        return;
    }
    m_sinceIgnored.invalidate();
    QAbstractButton::mousePressEvent(event);
}

void HUDActionButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second press in quick succession is a press as well.
    mousePressEvent(event);
}

void HUDActionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HUDActionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HUDActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto &appearance = Theme::shared().appearance();
    hud::ButtonLook look;
    look.isPrimary = m_isPrimary;
    look.isEnabled = isEnabled();
    look.isHovered = m_hovered;
    look.isPressed = isDown();
    look.increasedContrast = appearance.increasedContrast();
    look.reduceMotion = appearance.reduceMotion();
    const QRectF bounds = QRectF(rect());
    hud::paintButtonCapsule(painter, bounds, look);

    const QColor ink(Qt::white);
    if (text().isEmpty()) {
        symbols::paint(painter, bounds, m_symbol, ink, symbolSize() + 1);
        return;
    }
    const QFont font = Theme::uiFont(titleSize(), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal available = bounds.width() - 2 * horizontalPadding() - symbolSize() - 4;
    // Shrink the title to 0.8 of its size before eliding it.
    QFont fitted = font;
    const qreal natural = metrics.horizontalAdvance(text());
    if (natural > available && available > 0)
        fitted.setPixelSize(std::max(1, int(titleSize() * std::max(0.8, available / natural))));
    const QFontMetricsF fittedMetrics(fitted);
    const QString title = fittedMetrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, available));
    const qreal contentWidth = symbolSize() + 4 + fittedMetrics.horizontalAdvance(title);
    qreal x = bounds.center().x() - contentWidth / 2;
    const QRectF symbolRect(x, bounds.top(), symbolSize(), bounds.height());
    symbols::paint(painter, symbolRect, m_symbol, ink, symbolSize());
    x += symbolSize() + 4;
    painter.setFont(fitted);
    painter.setPen(ink);
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}

} // namespace quendel
