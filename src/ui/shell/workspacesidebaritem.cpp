/*
 * Lays out and paints one sidebar row. `trailingRect` takes the accessory's width from the right
 * edge and `buttonRect` gets what remains; `paint` places the icon and title by the latter, so
 * drawing and the clickable area agree. `symbol` and `text` make closures that draw into whatever
 * rectangle and colour they are handed.
 */
#include "ui/shell/workspacesidebaritem.h"

#include "ui/design/palette.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

QFont titleFont(bool selected)
{
    return Theme::uiFont(13, selected ? QFont::Medium : QFont::Normal);
}

// Used both to measure in `textWidth` and to draw in `paint`, so a reserved width fits its text.
QFont trailingFont()
{
    return Theme::uiFont(12);
}

} // namespace

WorkspaceSidebarItem::View WorkspaceSidebarItem::symbol(const QString &name)
{
    return [name](QPainter &painter, const QRect &rect, const QColor &color) {
        symbols::paint(painter, QRectF(rect), name, color, 15);
    };
}

WorkspaceSidebarItem::View WorkspaceSidebarItem::text(const QString &text)
{
    // Sets no font of its own: it relies on `paint` having set the trailing font, the one
    // `textWidth` measures with.
    return [text](QPainter &painter, const QRect &rect, const QColor &color) {
        painter.setPen(color);
        painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, text);
    };
}

int WorkspaceSidebarItem::textWidth(const QString &text)
{
    return QFontMetrics(trailingFont()).horizontalAdvance(text);
}

QColor WorkspaceSidebarItem::backgroundColor(ColorScheme scheme) const
{
    // The hover fade climbs to the selected strength: 0.12 at rest, 0.15 halfway, 0.18 when full.
    if (isAI)
        return palette::workspaceAssistantColor.resolve(scheme, selected ? 0.18 : 0.12 + 0.06 * hover);
    if (selected)
        return palette::selectedItemFillColor.resolve(scheme);
    if (hover > 0)
        return palette::workspacePrimaryTextColor.resolve(scheme, 0.045 * hover);
    return Qt::transparent;
}

// Null without a view or a positive width. For a row 240 wide from 0 and an accessory of 30, the
// last column is 239 - 12 = 227 and the first 198.
QRect WorkspaceSidebarItem::trailingRect(const QRect &rect) const
{
    if (!trailing || trailingWidth <= 0)
        return {};
    const int right = rect.right() - sideInset;
    return {right - trailingWidth + 1, rect.top(), trailingWidth, rect.height()};
}

// Continuing that example, the area ends at 198 - 8 - 1 = 189, which leaves 8 free columns; with
// no accessory it runs to 227.
QRect WorkspaceSidebarItem::buttonRect(const QRect &rect) const
{
    const QRect accessory = trailingRect(rect);
    const int right = accessory.isNull() ? rect.right() - sideInset : accessory.left() - trailingSpacing - 1;
    return QRect(QPoint(rect.left() + sideInset, rect.top()), QPoint(right, rect.bottom()));
}

void WorkspaceSidebarItem::paint(QPainter &painter, const QRect &rect, ColorScheme scheme) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = backgroundColor(scheme);
    if (fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect), 8, 8);
        painter.fillPath(shape, fill);
    }

    const QColor secondary = palette::workspaceSecondaryTextColor.resolve(scheme);
    const QColor accent = isAI ? palette::workspaceAssistantColor.resolve(scheme) : secondary;
    const QRect button = buttonRect(rect);
    if (icon)
        icon(painter, QRect(button.left(), button.top(), iconColumnWidth, button.height()), accent);
    // The null check also keeps an empty `trailing` from being called, which would throw.
    if (const QRect accessory = trailingRect(rect); !accessory.isNull()) {
        painter.setFont(trailingFont());
        trailing(painter, accessory, secondary);
    }

    // Font and pen are set afresh here because the icon and trailing views may have changed them.
    const QFont font = titleFont(selected);
    painter.setFont(font);
    painter.setPen(isAI ? accent : palette::workspacePrimaryTextColor.resolve(scheme));
    const int titleLeft = button.left() + iconColumnWidth + iconTitleSpacing;
    // Both edges are inclusive, hence the + 1: from 44 to 189 the title has 146. It is elided with
    // the same font it is drawn in.
    const QRect titleArea(titleLeft, button.top(), button.right() - titleLeft + 1, button.height());
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(title, Qt::ElideRight, titleArea.width()));
    painter.restore();
}

} // namespace quendel
