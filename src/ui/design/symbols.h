#pragma once

#include "ui/design/palette.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QStringList>
#include <optional>

class QPainter;

namespace quendel {

/// The free icon fonts the application ships.
enum class IconSet { ForkAwesome, MaterialDesign };

/// One glyph of an icon font.
struct IconGlyph {
    IconSet set;
    char32_t codePoint;

    QString text() const;
    bool operator==(const IconGlyph &) const = default;
};

/// Symbols by name ("magnifyingglass", "person.fill", "ellipsis", …): every place that shows a
/// symbol names it here and gets a glyph of the shipped icon fonts. A name without a glyph draws
/// a visible placeholder (a dashed box with a question mark) and is logged once.
namespace symbols {

/// The glyph for `name`, or nothing when the table has none.
std::optional<IconGlyph> glyph(const QString &name);

/// Every name the table knows, in table order.
QStringList names();

/// The icon font of `set` at a size in logical pixels (registers the icon fonts first).
QFont font(IconSet set, qreal pixelSize);

/// Draws `name` centred in `rect` at `pixelSize` in `color`; the placeholder when unknown.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color, qreal pixelSize);

/// `name` as an icon for standard controls (menus, tool buttons), sharp at every device pixel ratio.
QIcon icon(const QString &name, const QColor &color);
/// The same in a named colour, resolved for the theme's appearance each time the icon is drawn.
QIcon icon(const QString &name, const DynamicColor &color);

} // namespace symbols

} // namespace quendel
