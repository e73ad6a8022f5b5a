#pragma once

#include "platform/appearance/appearanceprovider.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <functional>

class QPainter;

namespace quendel {

/// A row of the sidebar's lists, as the sidebar's list draws it: a leading icon in a 20-point
/// column, a one-line title (13, medium when selected, cut at its end) and an optional trailing
/// accessory, inset 12 at the sides, on a rounded background (radius 8) that shows, by the first
/// rule that holds: the assistant tint when `isAI` (18 % selected or hovered, else 12 %), the
/// selection fill when selected, primary text at 4.5 % when hovered, else nothing.
/// A value: the list builds one per row and paint, and keeps the hover fade itself.
struct WorkspaceSidebarItem {
    /// Draws a leading or trailing view into `rect` in `color` (the painter carries the view's font).
    using View = std::function<void(QPainter &painter, const QRect &rect, const QColor &color)>;

    static constexpr int height = 32;
    static constexpr int sideInset = 12;
    static constexpr int iconColumnWidth = 20;
    static constexpr int iconTitleSpacing = 12;
    static constexpr int trailingSpacing = 8;

    QString title;
    bool selected = false;
    bool isAI = false;
    /// How far the hover look has faded in: 0 not hovered, 1 hovered.
    qreal hover = 0;
    /// The leading view; it gets the icon colour (assistant when `isAI`, else secondary text).
    View icon;
    /// The trailing accessory, `trailingWidth` wide, outside the clickable area; it gets the
    /// trailing font (12) and colour (secondary text).
    View trailing;
    int trailingWidth = 0;

    /// A symbol at 15, centred in its rectangle.
    static View symbol(const QString &name);
    /// A text (a count) at the trailing edge, and the width it needs.
    static View text(const QString &text);
    static int textWidth(const QString &text);

    /// The background fill at the current hover fade.
    QColor backgroundColor(ColorScheme scheme) const;
    /// Where the trailing accessory stands in an item drawn into `rect`.
    QRect trailingRect(const QRect &rect) const;
    /// The clickable area of an item drawn into `rect`: everything but the trailing accessory.
    QRect buttonRect(const QRect &rect) const;

    void paint(QPainter &painter, const QRect &rect, ColorScheme scheme) const;
};

} // namespace quendel
