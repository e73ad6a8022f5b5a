/*
 * Paints one list row from plain values, without a widget of its own. It works from the outside
 * in: background, symbol at the left, then the button or trailing text at the right, and last the
 * title in the space left over. The variable `right` carries that space along, so the right side
 * must be drawn before the title.
 */
#include "transcripts/librarypanel/sidebarentrypainter.h"

#include "ui/design/palette.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {
constexpr int inset = 12;
constexpr int iconColumnWidth = 20;
constexpr int iconTitleSpacing = 12;
constexpr int trailingSpacing = 8;
} // namespace

// `QRect::right()` and `center()` count the last pixel as inside, hence the added ones. For a rect
// at 0, 0 of 200 × 32 the button starts at 199 − 12 − 24 + 1 = 164 and 15 − 12 + 1 = 4, leaving 12
// at the right and 4 above and below.
QRect SidebarEntryPainter::settingsButtonRect(const QRect &rect)
{
    return {rect.right() - inset - settingsButtonSize + 1, rect.center().y() - settingsButtonSize / 2 + 1,
            settingsButtonSize, settingsButtonSize};
}

void SidebarEntryPainter::paint(QPainter &painter, const QRect &rect, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The order sets the priority: the assistant's tint comes before the selection fill, and that
    // before hover. The tint grows from 0.12 to 0.18 with the hover, where it equals the selected
    // look.
    QColor fill = Qt::transparent;
    if (isAI)
        fill = palette::workspaceAssistantColor.resolve(scheme, selected ? 0.18 : 0.12 + 0.06 * hover);
    else if (selected)
        fill = palette::selectedItemFillColor.resolve(scheme);
    else if (hover > 0)
        fill = palette::workspacePrimaryTextColor.resolve(scheme, 0.045 * hover);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), 8, 8);
    painter.fillPath(shape, fill);

    const QColor secondary = palette::workspaceSecondaryTextColor.resolve(scheme);
    const QColor accent = isAI ? palette::workspaceAssistantColor.resolve(scheme) : secondary;
    const QRect inner = rect.adjusted(inset, 0, -inset, 0);
    if (!symbol.isEmpty())
        symbols::paint(painter, QRectF(inner.left(), inner.top(), iconColumnWidth, inner.height()), symbol,
                       symbolColor.isValid() ? symbolColor : accent, 15);

    int right = inner.right();
    const QFont trailingFont = Theme::uiFont(12);
    // The button wins over the trailing text. In a row 200 wide `right` goes from 187 to 155 with
    // the button, or to 165 with a text 14 wide.
    if (showsSettingsButton) {
        symbols::paint(painter, QRectF(settingsButtonRect(rect)), QStringLiteral("ellipsis"), secondary, 12);
        right -= settingsButtonSize + trailingSpacing;
    } else if (!trailing.isEmpty()) {
        painter.setFont(trailingFont);
        painter.setPen(secondary);
        const int width = QFontMetrics(trailingFont).horizontalAdvance(trailing);
        painter.drawText(QRect(right - width + 1, inner.top(), width, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                         trailing);
        right -= width + trailingSpacing;
    }

    const QFont titleFont = Theme::uiFont(13, selected ? QFont::Medium : QFont::Normal);
    painter.setFont(titleFont);
    painter.setPen(isAI ? accent : palette::workspacePrimaryTextColor.resolve(scheme));
    // The symbol's column is reserved even when there is no symbol, so titles line up: 12 + 20 +
    // 12 puts them 44 from the row's left edge.
    const int titleLeft = inner.left() + iconColumnWidth + iconTitleSpacing;
    const QRect titleArea(titleLeft, inner.top(), right - titleLeft, inner.height());
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleArea.width()));
    painter.restore();
}

} // namespace quendel
