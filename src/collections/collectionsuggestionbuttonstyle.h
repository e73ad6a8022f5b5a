#pragma once

#include "platform/appearance/appearanceprovider.h"

#include <QColor>

namespace quendel {

/// The look of one proposed collection in the sorting review: its fill, its 1-point border and
/// the opacity of the whole row, from whether it is chosen, hovered, pressed and enabled, the
/// appearance and increased contrast.
struct CollectionSuggestionButtonStyle {
    bool isSelected = false;
    ColorScheme colorScheme = ColorScheme::Light;
    bool increasedContrast = false;
    bool isEnabled = true;
    bool isHovered = false;
    bool isPressed = false;

    static constexpr qreal cornerRadius = 10;
    static constexpr int minimumHeight = 52;

    QColor fill() const;
    QColor border() const;
    qreal opacity() const;
};

} // namespace quendel
