#pragma once

#include "ui/design/palette.h"

namespace quendel::navigationcolors {

/// Behind the detail column, under every edge.
inline constexpr DynamicColor detailBackgroundColor{qRgb(19, 21, 28), qRgb(251, 251, 253)};
/// Behind the icon rail and the floating library panel: (0.925, 0.932, 0.956) in light.
inline constexpr DynamicColor railBackgroundColor{qRgb(29, 32, 41), qRgb(236, 238, 244)};

} // namespace quendel::navigationcolors
