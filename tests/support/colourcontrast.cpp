/*
 * Measures how clearly colours stand apart, for a pair or for an image area against a fill.
 */
#include "colourcontrast.h"

#include <algorithm>
#include <cmath>

namespace quendel::test {

namespace {

double luminance(const QColor &colour)
{
    // Undoes the sRGB transfer curve, since luminance weights apply to linear light.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    // Ordering by luminance makes the arguments interchangeable; white and black give 1.05 / 0.05
    // = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

double strongestContrast(const QImage &picture, const QRect &area, const QColor &fill)
{
    // The lowest possible ratio, also returned when the area misses the picture.
    double strongest = 1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrastRatio(picture.pixelColor(x, y), fill));
    return strongest;
}

} // namespace quendel::test
