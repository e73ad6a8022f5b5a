#pragma once

#include "ui/design/palette.h"

namespace quendel::settingswindowcolors {

/// The settings window's panel, also behind the save bar of its panes.
inline constexpr DynamicColor panelBackground{qRgb(19, 21, 28), qRgb(251, 251, 253)};
/// The header bar across the top of the panel: (0.925, 0.932, 0.956) in light.
inline constexpr DynamicColor headerBarBackground = palette::sidebarBackgroundColor;
/// The line around the panel: opaque, so that it shows over a window of the same darkness where
/// nothing composites a shadow.
inline constexpr DynamicColor windowEdge{qRgb(84, 88, 102), qRgb(196, 199, 208)};
/// The close button's fill: (0.94, 0.945, 0.96) in light.
inline constexpr DynamicColor closeButtonFill = palette::surfaceFillColor;

/// Errors in the settings panes.
inline constexpr DynamicColor errorTint{qRgb(255, 69, 58), qRgb(255, 59, 48)};
/// A linked connection.
inline constexpr DynamicColor linkedTint{qRgb(48, 209, 88), qRgb(52, 199, 89)};

} // namespace quendel::settingswindowcolors
