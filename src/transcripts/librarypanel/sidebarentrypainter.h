#pragma once

#include "platform/appearance/appearanceprovider.h"

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

namespace quendel {

/// Draws an entry of the sidebar's lists as the sidebar's item rows look: a symbol in a 20-point
/// column, the title at 13 (medium when selected) and an optional trailing text at 12, inset 12
/// at the sides, on a rounded background (radius 8): the assistant's tint for the Ask entry, the
/// selection fill, or primary text at 4.5 % under the pointer.
struct SidebarEntryPainter {
    QString symbol;
    /// The symbol's colour when the entry has its own (a collection's), else invalid.
    QColor symbolColor;
    QString title;
    /// A count, or empty.
    QString trailing;
    bool selected = false;
    /// How far the hover look has faded in: 0 not hovered, 1 hovered.
    qreal hover = 0;
    bool isAI = false;
    /// Collection rows: the settings ellipsis replaces the count under the pointer.
    bool showsSettingsButton = false;

    static constexpr int height = 32;
    static constexpr int settingsButtonSize = 24;

    /// Where the settings ellipsis stands in an entry drawn into `rect`.
    static QRect settingsButtonRect(const QRect &rect);

    void paint(QPainter &painter, const QRect &rect, ColorScheme scheme) const;
};

} // namespace quendel
