/*
 * Computes a row's colors and opacity from plain state fields. Selection takes precedence over
 * hover and contrast in both fill and border, so those two matter only for unselected rows.
 */
#include "collections/collectionsuggestionbuttonstyle.h"

#include "ui/design/palette.h"

namespace quendel {

QColor CollectionSuggestionButtonStyle::fill() const
{
    if (isSelected)
        return palette::workspaceAccentColor.resolve(colorScheme, 0.12);
    QColor color = colorScheme == ColorScheme::Dark ? QColor(40, 43, 54) : QColor::fromRgbF(0.94f, 0.945f, 0.96f);
    color.setAlphaF(isHovered && isEnabled ? 1.0f : 0.55f);
    return color;
}

QColor CollectionSuggestionButtonStyle::border() const
{
    if (isSelected)
        return palette::workspaceAccentColor.resolve(colorScheme);
    QColor color = colorScheme == ColorScheme::Dark ? QColor(Qt::white) : QColor(Qt::black);
    // Increased contrast wins over hover: an unselected row then gets 0.4 whether hovered or not.
    color.setAlphaF(increasedContrast ? 0.4f : isHovered && isEnabled ? 0.2f : 0.08f);
    return color;
}

qreal CollectionSuggestionButtonStyle::opacity() const
{
    if (!isEnabled)
        return 0.55;
    return isPressed ? 0.75 : 1.0;
}

} // namespace quendel
