/*
 * Converts between a collection colour's stored name, its enum value, the drawn colour and the
 * translated label, all from one table. The enum value is used directly as the row index, so table
 * and enum must keep the same order and length. Stored text goes the other way through a search by
 * name, and resolve adds the slate fallback for callers that must have a colour.
 */
#include "collections/collectionpalette.h"

#include "core/localizedtext.h"

#include <array>

namespace quendel {

namespace {

// Colour components run from 0 to 1, as QColor::fromRgbF expects.
struct PaletteEntry {
    const char *rawValue;
    const char *label;
    double red;
    double green;
    double blue;
};

// Row order must follow the enum: Rose has the value 2, so it has to be the third row. Swapping
// two rows would exchange their names and colours without a compile error.
constexpr std::array<PaletteEntry, 16> entries = {{
    {"slate", "Slate", 0.29, 0.33, 0.39},
    {"red", "Red", 0.72, 0.1, 0.1},
    {"rose", "Rose", 0.74, 0.07, 0.25},
    {"orange", "Orange", 0.76, 0.26, 0.05},
    {"amber", "Amber", 0.71, 0.39, 0.04},
    {"yellow", "Yellow", 0.63, 0.45, 0.02},
    {"lime", "Lime", 0.3, 0.5, 0.04},
    {"green", "Green", 0.08, 0.5, 0.22},
    {"emerald", "Emerald", 0.02, 0.47, 0.32},
    {"teal", "Teal", 0.04, 0.46, 0.45},
    {"cyan", "Cyan", 0.05, 0.45, 0.56},
    {"sky", "Sky", 0.01, 0.41, 0.63},
    {"blue", "Blue", 0.1, 0.32, 0.75},
    {"indigo", "Indigo", 0.29, 0.22, 0.7},
    {"violet", "Violet", 0.43, 0.2, 0.74},
    {"fuchsia", "Fuchsia", 0.64, 0.13, 0.61},
}};

// The index is not checked, so the argument must be one of the declared enumerators.
const PaletteEntry &entry(CollectionPalette color)
{
    return entries[size_t(color)];
}

} // namespace

namespace collectionpalette {

const QList<CollectionPalette> &all()
{
    static const QList<CollectionPalette> colors = [] {
        QList<CollectionPalette> result;
        // Casting 0 to 15 back to the enum relies on the enumerators being numbered without gaps.
        for (size_t index = 0; index < entries.size(); ++index)
            result << CollectionPalette(index);
        return result;
    }();
    return colors;
}

std::optional<CollectionPalette> fromRawValue(const QString &rawValue)
{
    // The match is exact, case included: "slate" is found, "Slate" is not.
    for (CollectionPalette color : all())
        if (rawValue == QLatin1String(entry(color).rawValue))
            return color;
    return std::nullopt;
}

QString rawValue(CollectionPalette color)
{
    return QString::fromLatin1(entry(color).rawValue);
}

QColor color(CollectionPalette color)
{
    const PaletteEntry &value = entry(color);
    return QColor::fromRgbF(float(value.red), float(value.green), float(value.blue));
}

QString label(CollectionPalette color)
{
    const PaletteEntry &value = entry(color);
    // The stored name doubles as the key's ending, so teal looks up "collection.color.teal".
    return localizedText(QStringLiteral("collection.color.") + QLatin1String(value.rawValue),
                         QString::fromLatin1(value.label));
}

CollectionPalette resolve(const QString &stored)
{
    // "red" gives Red, while a name without a row, such as "magenta", gives Slate.
    return fromRawValue(stored).value_or(CollectionPalette::Slate);
}

} // namespace collectionpalette

} // namespace quendel
