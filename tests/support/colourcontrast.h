#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace quendel::test {

/// The contrast ratio of two opaque colours by their relative luminance (WCAG 2): 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

/// The strongest contrast against `fill` of any pixel of `picture` within `area` (device pixels).
double strongestContrast(const QImage &picture, const QRect &area, const QColor &fill);

} // namespace quendel::test
