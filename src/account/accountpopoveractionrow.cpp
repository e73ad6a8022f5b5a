/*
 * Draws one menu row by hand, a symbol followed by a title, and tracks the pointer itself. Enter,
 * leave and enabled-state events all go through setHovered(), which stores the raw pointer state
 * and requests a repaint. paintEvent() then asks isHovered() and labelColor(), which combine that
 * state with the application's keyboard mode, so fill and label colour change together.
 */
#include "account/accountpopoveractionrow.h"

#include "ui/design/focusring.h"
#include "ui/design/returnclicks.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr int horizontalPadding = 9;
constexpr int verticalPadding = 7;
constexpr qreal symbolSize = 13;
constexpr qreal titleSize = 13;
constexpr int iconGap = 8;

QFont titleFont()
{
    return Theme::uiFont(titleSize, QFont::Medium);
}

} // namespace

AccountPopoverActionRow::AccountPopoverActionRow(const QString &title, const QString &symbolName, bool destructive,
                                                 QWidget *parent)
    : QAbstractButton(parent)
    , m_symbolName(symbolName)
    , m_destructive(destructive)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Tab can focus the row but a click cannot, so clicking leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // The keyboard's ring is the application's, along the row's corners.
    setProperty(FocusRing::radiusProperty, qreal(7));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // isHovered() depends on the keyboard mode, which can change without an enter or leave event,
    // so the row must repaint then too.
    FocusRing::repaintOnModeChange(*this);
}

bool AccountPopoverActionRow::isHovered() const
{
    return m_hovered && !FocusRing::keyboardMode();
}

QColor AccountPopoverActionRow::labelColor() const
{
    const QPalette colors = palette();
    // The order decides: disabled wins over hover, and hover over destructive, so a destructive
    // row under the pointer is white, not red. A placeholder alpha of 0.5 becomes 0.35 here.
    if (!isEnabled()) {
        QColor secondary = colors.color(QPalette::PlaceholderText);
        secondary.setAlphaF(secondary.alphaF() * 0.7f);
        return secondary;
    }
    if (isHovered())
        return Qt::white;
    if (m_destructive)
        return QColor(0xFF, 0x3B, 0x30);
    return colors.color(QPalette::WindowText);
}

QSize AccountPopoverActionRow::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // The height fits the taller of text and symbol: with a 16 px font it is 14 + max(16, 17) =
    // 31.
    return {2 * horizontalPadding + int(symbolSize) + iconGap + metrics.horizontalAdvance(text()),
            2 * verticalPadding + std::max(metrics.height(), int(symbolSize) + 4)};
}

void AccountPopoverActionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovered() && isEnabled()) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.9f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, accent);
    }
    const QColor color = labelColor();
    const QRectF content = QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // The extra 1 px upward balances the 2 px added to the box: in a 31 px row it runs from 8 to
    // 23, centred on 15.5.
    const QRectF symbol(content.left(), content.center().y() - symbolSize / 2 - 1, symbolSize + 2, symbolSize + 2);
    symbols::paint(painter, symbol, m_symbolName, color, symbolSize);
    painter.setFont(titleFont());
    painter.setPen(color);
    const QRectF title = content.adjusted(symbolSize + 2 + iconGap, 0, 0, 0);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont()).elidedText(text(), Qt::ElideRight, int(title.width())));
}

void AccountPopoverActionRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void AccountPopoverActionRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void AccountPopoverActionRow::changeEvent(QEvent *event)
{
    // A row disabled under the pointer drops its mark at once; enabled again, it stays unmarked
    // until the next enter event.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setHovered(false);
    QAbstractButton::changeEvent(event);
}

void AccountPopoverActionRow::setHovered(bool hovered)
{
    hovered = hovered && isEnabled();
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void AccountPopoverActionRow::keyPressEvent(QKeyEvent *event)
{
    if (!clickOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

} // namespace quendel
