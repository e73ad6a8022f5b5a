// How a collection is drawn: its palette colour with the slate fallback, its symbol and label
// with the folder fallback, the dark appearance's lighter inline colour, and its names.

#include "collections/collectioneditortile.h"
#include "collections/collectioneditorview.h"
#include "collections/collectionicon.h"
#include "collections/collectioninlineicon.h"
#include "collections/collectionpalette.h"
#include "ui/design/plaintext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QImage>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// Only the name, icon and colour matter to drawing; the uuid is fixed and the other fields keep
// their defaults.
TranscriptCollection collection(const QString &name, const QString &icon, const QString &color)
{
    TranscriptCollection result;
    result.uuid = QStringLiteral("c-1");
    result.name = name;
    result.icon = icon;
    result.color = color;
    return result;
}

// Compares each channel on the 0 to 255 scale and leaves alpha out. The tolerance absorbs
// rounding: for an expected 124, anything from 122 to 126 passes.
bool near(const QColor &actual, const QColor &expected, int tolerance = 2)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Forces the appearance for a scope. The theme is shared by the whole process, so without the
// destructor later tests would draw in the forced scheme. It clears the override and does not
// bring back an earlier one, so two of these must not be nested.
class ForcedScheme {
public:
    explicit ForcedScheme(ColorScheme scheme) { Theme::shared().appearance().setColorScheme(scheme); }
    ~ForcedScheme() { Theme::shared().appearance().setColorScheme(std::nullopt); }
};

// One row: the icon and colour strings as stored, then the symbol, label and light colour they
// must lead to.
struct AppearanceCase {
    const char *icon;
    const char *color;
    const char *symbol;
    const char *label;
    QRgb lightColor;
};

TEST(CollectionAppearance, ColoursSymbolsAndLabelsFollowTheVocabularyWithTheirFallbacks)
{
    const QRgb slate = collectionpalette::color(CollectionPalette::Slate).rgb();
    const QRgb red = collectionpalette::color(CollectionPalette::Red).rgb();
    // Matching is exact. "Red" falls back to slate where "red" is found, and the leading space in
    // " fa-star" makes it unknown. An unknown icon gets the folder symbol but keeps its own text
    // as the label, while "fa-folder-open" is known and merely shares the folder symbol.
    const AppearanceCase cases[] = {
        {"fa-folder", "Red", "folder", "Folder", slate},
        {"fa-folder", "", "folder", "Folder", slate},
        {"fa-folder", "red", "folder", "Folder", red},
        {"fa-folder-open", "slate", "folder", "Open folder", slate},
        {"fa-unknown", "slate", "folder", "fa-unknown", slate},
        {" fa-star", "slate", "folder", " fa-star", slate},
        {"fa-star", "slate", "star", "Star", slate},
        {"fa-code", "fuchsia", "chevron.left.forwardslash.chevron.right", "Code",
         collectionpalette::color(CollectionPalette::Fuchsia).rgb()},
    };
    for (const AppearanceCase &test : cases) {
        SCOPED_TRACE(std::string(test.icon) + " / " + test.color);
        const TranscriptCollection shown =
            collection(QStringLiteral("Clients"), QString::fromUtf8(test.icon), QString::fromUtf8(test.color));
        EXPECT_EQ(CollectionInlineIcon::color(shown, ColorScheme::Light).rgb(), test.lightColor);
        EXPECT_EQ(CollectionIcon::systemImageName(shown.icon), QString::fromUtf8(test.symbol));
        EXPECT_EQ(CollectionIcon{shown.icon}.label(), QString::fromUtf8(test.label));
    }
    // The rows take their expected colours from the palette itself, so a wrong slate would pass
    // them all. This pins its components.
    EXPECT_EQ(collectionpalette::color(CollectionPalette::Slate), QColor::fromRgbF(0.29f, 0.33f, 0.39f));
}

TEST(CollectionAppearance, DarkAppearanceLightensTheInlineIconThirtyPercentTowardWhiteInOKLab)
{
    const TranscriptCollection slate = collection(QStringLiteral("Clients"), QStringLiteral("fa-folder"),
                                                  QStringLiteral("slate"));
    const QColor light = CollectionInlineIcon::color(slate, ColorScheme::Light);
    // A plain mix of the sRGB values would give 0.7 × 0.29 + 0.3 = 0.503 for red, which is 128 and
    // not 124. That is outside the tolerance of 2, so the check tells the two ways of mixing
    // apart.
    const QColor dark = CollectionInlineIcon::color(slate, ColorScheme::Dark);
    // The OKLab mix of (0.29, 0.33, 0.39) with white at 0.3, worked out apart from the code.
    EXPECT_TRUE(near(dark, QColor(124, 132, 144))) << dark.name().toStdString();
    EXPECT_GT(dark.lightnessF(), light.lightnessF());
    // Slate is nearly grey; a strong colour also shows that the hue survives the mix.
    const QColor redDark = CollectionInlineIcon::color(
        collection(QStringLiteral("Clients"), QStringLiteral("fa-folder"), QStringLiteral("red")), ColorScheme::Dark);
    EXPECT_TRUE(near(redDark, QColor(213, 108, 97))) << redDark.name().toStdString();
}

TEST(CollectionAppearance, TheEditorsSwatchKeepsThePaletteColourInDarkAppearance)
{
    // Set before the tile exists, so that it is both built and drawn under the dark scheme.
    ForcedScheme dark(ColorScheme::Dark);
    const QColor slate = collectionpalette::color(CollectionPalette::Slate);
    // The tile has no parent to delete it, so the test owns it.
    std::unique_ptr<CollectionEditorTile> tile(
        CollectionEditorTile::swatch(QStringLiteral("slate"), QStringLiteral("Slate"), slate));
    // `grab` renders the widget without showing it. The centre is taken from the image's own size,
    // which is in device pixels, so it holds at any display scale.
    const QImage image = tile->grab().toImage();
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_TRUE(near(centre, slate)) << centre.name().toStdString();
}

TEST(CollectionAppearance, TheInlineIconNamesTheCollectionAndABlankNameReadsUntitled)
{
    // Surrounding space is trimmed, and a name with nothing left, line breaks included, counts as
    // blank.
    const struct {
        const char *name;
        const char *tooltip;
    } cases[] = {{"  Clients ", "Clients"}, {"  \n ", "Untitled collection"}};
    for (const auto &test : cases) {
        CollectionInlineIcon icon(collection(QString::fromUtf8(test.name), QStringLiteral("fa-star"), QStringLiteral("red")));
        // Qt tool tips can read text as markup, so the tip carries the name through
        // `plainRichText`; the accessible name is the bare text.
        EXPECT_EQ(icon.toolTip(), plainRichText(QString::fromUtf8(test.tooltip)));
        EXPECT_EQ(icon.accessibleName(), QStringLiteral("Collection: ") + QString::fromUtf8(test.tooltip));
        EXPECT_EQ(icon.size(), QSize(20, 20));
    }
}

TEST(CollectionAppearance, TheVocabulariesHoldSixteenColoursAndThirtyTwoIconsInTheEditorsOrder)
{
    // Asserted, not expected, because `first` and `last` below need a list that isn't empty. The
    // order matters beyond this test: the editor's tests pick tiles by position.
    ASSERT_EQ(collectionpalette::all().size(), 16);
    EXPECT_EQ(collectionpalette::rawValue(collectionpalette::all().first()), QStringLiteral("slate"));
    EXPECT_EQ(collectionpalette::rawValue(collectionpalette::all().last()), QStringLiteral("fuchsia"));
    EXPECT_EQ(collectionpalette::label(CollectionPalette::Sky), QStringLiteral("Sky"));
    ASSERT_EQ(CollectionIcon::all().size(), 32);
    EXPECT_EQ(CollectionIcon::all().first().name, QStringLiteral("fa-folder"));
    EXPECT_EQ(CollectionIcon::all().last().name, QStringLiteral("fa-globe"));
    // Every symbol has a glyph in the icon source: none draws the placeholder.
    for (const CollectionIcon &icon : CollectionIcon::all())
        EXPECT_TRUE(symbols::glyph(icon.systemImageName()).has_value()) << icon.systemImageName().toStdString();
}

} // namespace
} // namespace quendel
