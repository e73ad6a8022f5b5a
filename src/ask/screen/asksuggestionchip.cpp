/*
 * Draws a suggestion as a flat button whose size follows from its translated title. The
 * constructor stores that title as the button's text, and measuring, painting and the accessible
 * name all read this one string. sizeHint and paintEvent share the constants below and the same
 * font, so a change to the spacing in one must be made in the other or the title no longer fits
 * its space.
 */
#include "ask/screen/asksuggestionchip.h"

#include "core/localizedtext.h"
#include "ui/design/focusring.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quendel {

namespace {

constexpr qreal fontSize = 12;
constexpr qreal symbolTitleSpacing = 7;
constexpr qreal horizontalMargin = 12;
constexpr qreal verticalMargin = 10;
constexpr qreal cornerRadius = 11;

QFont titleFont()
{
    return Theme::uiFont(fontSize);
}

QString displayTitle(const AskSuggestion &suggestion)
{
    return localizedText(suggestion.title, suggestion.title);
}

} // namespace

AskSuggestionChip::AskSuggestionChip(AskSuggestion suggestion, QWidget *parent)
    : QAbstractButton(parent)
    , m_suggestion(std::move(suggestion))
{
    setText(displayTitle(m_suggestion));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The keyboard's ring is the application's, along the chip's corners.
    setProperty(FocusRing::radiusProperty, cornerRadius);
    // Fixed both ways, so a layout keeps the chip at its size hint instead of stretching it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AskSuggestionChip::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Besides the title, the width takes 12 + 12 + 7 + 12 = 43: margin, square symbol, gap,
    // margin.
    const qreal width = horizontalMargin * 2 + fontSize + symbolTitleSpacing + metrics.horizontalAdvance(text());
    const qreal height = verticalMargin * 2 + std::max(metrics.height(), fontSize);
    // Rounding up leaves the title at least its measured, possibly fractional, width.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void AskSuggestionChip::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // A 1 px stroke inside the edge: the path runs half a pixel in.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setPen(QPen(theme.color(palette::workspacePrimaryTextColor, isDown() ? 0.2 : 0.08), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);

    const QRectF symbolRect(horizontalMargin, 0, fontSize, height());
    symbols::paint(painter, symbolRect, m_suggestion.symbol, theme.color(palette::workspaceAccentColor, 0.65), fontSize);

    painter.setFont(titleFont());
    painter.setPen(theme.color(palette::workspaceSecondaryTextColor));
    // Starts at 12 + 12 + 7 = 31 and is the chip's width less the same 43 that sizeHint adds.
    const QRectF titleRect(symbolRect.right() + symbolTitleSpacing, 0,
                           width() - symbolRect.right() - symbolTitleSpacing - horizontalMargin, height());
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace quendel
