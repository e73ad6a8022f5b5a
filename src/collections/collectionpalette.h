#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The sixteen colours a collection can carry, stored by name ("slate", "red", …) in its `color`.
enum class CollectionPalette {
    Slate,
    Red,
    Rose,
    Orange,
    Amber,
    Yellow,
    Lime,
    Green,
    Emerald,
    Teal,
    Cyan,
    Sky,
    Blue,
    Indigo,
    Violet,
    Fuchsia,
};

namespace collectionpalette {

/// Every colour, in the editor's order.
const QList<CollectionPalette> &all();
/// The colour stored as exactly `rawValue`, or nothing.
std::optional<CollectionPalette> fromRawValue(const QString &rawValue);
/// The stored name ("slate").
QString rawValue(CollectionPalette color);
/// The colour as drawn, the same in both appearances.
QColor color(CollectionPalette color);
/// The localized label ("Slate").
QString label(CollectionPalette color);
/// The colour drawn for a stored value: slate for any value not in the palette.
CollectionPalette resolve(const QString &stored);

} // namespace collectionpalette

} // namespace quendel
