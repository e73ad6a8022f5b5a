/*
 * Draws a collection's icon in its palette colour, lightened under the dark scheme. The widget
 * keeps its own copy of the collection and renews the tooltip and accessible name when that copy
 * changes. The colour is worked out at each paint, so a theme change needs only a repaint. The
 * static functions use no widget state, so a list painter that passes the same collection and
 * scheme gets the same colour and symbol.
 */
#include "collections/collectioninlineicon.h"

#include "collections/collectionicon.h"
#include "collections/collectionpalette.h"
#include "core/localizedtext.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <array>
#include <cmath>

namespace quendel {

namespace {

using Vector = std::array<double, 3>;

// Undoes the sRGB transfer curve for one channel from 0 to 1: a straight segment near black, a
// power curve above it. For example, 0.5 becomes about 0.214.
double toLinear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Inverse of toLinear. The thresholds correspond: 0.04045 / 12.92 is about 0.0031308.
double toGamma(double channel)
{
    return channel <= 0.0031308 ? channel * 12.92 : 1.055 * std::pow(channel, 1.0 / 2.4) - 0.055;
}

// The matrices expect linear light, so the channels are decoded first. The result holds lightness
// at index 0 and the two colour axes at 1 and 2; white comes out close to (1, 0, 0). Alpha is not
// part of it.
Vector toOKLab(const QColor &color)
{
    const double r = toLinear(color.redF());
    const double g = toLinear(color.greenF());
    const double b = toLinear(color.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Runs toOKLab backwards, with cubes undoing the cube roots. Alpha is passed separately because
// the vector has no place for it.
QColor fromOKLab(const Vector &lab, float alpha)
{
    const double l = std::pow(lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2], 3);
    const double m = std::pow(lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2], 3);
    const double s = std::pow(lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2], 3);
    // A mix or rounding can land slightly outside the sRGB range, so each channel is clamped. A
    // negative linear value takes toGamma's straight branch, which keeps it away from the
    // fractional power, and ends as 0.
    const auto channel = [](double linear) { return float(std::clamp(toGamma(linear), 0.0, 1.0)); };
    return QColor::fromRgbF(channel(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
                            channel(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
                            channel(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s), alpha);
}

} // namespace

CollectionInlineIcon::CollectionInlineIcon(TranscriptCollection collection, QWidget *parent)
    : QWidget(parent)
    , m_collection(std::move(collection))
{
    setFixedSize(side, side);
    // The colour depends on the theme's scheme, so a change repaints the icon. The tooltip and
    // accessible name don't depend on it.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    describe();
}

void CollectionInlineIcon::setCollection(TranscriptCollection collection)
{
    // An equal collection leaves the texts alone and causes no repaint.
    if (collection == m_collection)
        return;
    m_collection = std::move(collection);
    describe();
    update();
}

void CollectionInlineIcon::describe()
{
    // Qt tooltips render text that looks like HTML as rich text, so the display name goes through
    // plainRichText first.
    setToolTip(plainRichText(m_collection.displayName()));
    setAccessibleName(accessibleText(m_collection));
}

QColor CollectionInlineIcon::mixedTowardWhite(const QColor &color, double fraction)
{
    const Vector lab = toOKLab(color);
    const Vector white = toOKLab(QColor(Qt::white));
    Vector mixed;
    // Fraction 0 keeps the colour and 1 gives white. At 0.3, a lightness of 0.5 becomes 0.65 and a
    // colour axis of 0.1 shrinks to about 0.07. The fraction isn't limited here.
    for (size_t index = 0; index < mixed.size(); ++index)
        mixed[index] = lab[index] + (white[index] - lab[index]) * fraction;
    return fromOKLab(mixed, color.alphaF());
}

QColor CollectionInlineIcon::color(const TranscriptCollection &collection, ColorScheme scheme)
{
    // resolve turns an unknown stored colour into slate, so there is always a base colour to draw.
    const QColor base = collectionpalette::color(collectionpalette::resolve(collection.color));
    return scheme == ColorScheme::Dark ? mixedTowardWhite(base, 0.3) : base;
}

void CollectionInlineIcon::paint(QPainter &painter, const QRectF &rect, const TranscriptCollection &collection,
                                 ColorScheme scheme)
{
    symbols::paint(painter, rect, CollectionIcon::systemImageName(collection.icon), color(collection, scheme),
                   symbolSize);
}

QString CollectionInlineIcon::accessibleText(const TranscriptCollection &collection)
{
    return localizedText(QStringLiteral("collection.accessibility.collection_name"), QStringLiteral("Collection: %@"),
                         {collection.displayName()});
}

void CollectionInlineIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), m_collection, Theme::shared().scheme());
}

} // namespace quendel
