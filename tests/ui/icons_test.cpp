// Icon fonts: registration, the symbol table, the placeholder, and the known icon cases.

#include "ui/design/activityindicator.h"
#include "ui/design/iconfont.h"
#include "ui/design/symbols.h"
#include "ui/design/workspacetoolbarsymbol.h"
#include "logcapture.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace quendel {
namespace {

// Checks the icon fonts from registration through to drawn pixels. The font tests build
// registrations over temporary folders and read the captured log. The symbol tests look up glyphs,
// ask the font whether it holds the code point, and count drawn pixels on a transparent canvas.
// The remaining tests put the indicator and a toolbar button through their states and read back
// properties and rendered images. Appearance changes go through the fixture's appearance, which
// the icons and the indicator are expected to follow.
class IconTest : public test::ThemeTest {};

// Paints one symbol at size 24 on a transparent 32 × 32 canvas and returns its ink measured
// against that background. A result near zero means nothing visible was drawn, but a high one
// doesn't prove the right glyph, since an unknown name draws a placeholder.
int symbolInk(const QString &name)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    symbols::paint(painter, image.rect(), name, Qt::black, 24);
    painter.end();
    return test::inkPixels(image, Qt::transparent);
}

TEST_F(IconTest, TheApplicationRegistersItsIconFontsOnce)
{
    test::LogCapture log;
    // The capture is already running here, so a "[fonts]" line from either call would fail the
    // last check.
    registerIconFont();
    registerIconFont();
    const auto families = IconFontRegistration::shared().families();
    EXPECT_TRUE(families.contains(QStringLiteral("forkawesome"))) << families.join(u',').toStdString();
    EXPECT_TRUE(families.contains(QStringLiteral("Material Design Icons")));
    EXPECT_TRUE(IconFontRegistration::shared().attempted());
    EXPECT_TRUE(log.linesContaining(QStringLiteral("[fonts]")).isEmpty());
}

TEST_F(IconTest, AMissingFileIsLoggedOnEveryCall)
{
    QTemporaryDir empty;
    IconFontRegistration registration(empty.path());
    test::LogCapture log;
    registration.registerFonts();
    registration.registerFonts();
    // Two calls must give two lines: a missing file is reported again each time, unlike a file
    // that was found but refused.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Icon font missing from application resources")).size(), 2);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[ERROR] [fonts]")).size(), 2);
    // A file that isn't there doesn't count as an attempt, so a later call looks for it again.
    EXPECT_FALSE(registration.attempted());
}

TEST_F(IconTest, FilesAtTheTopLevelAreFoundAndARefusedFileIsLoggedOnce)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("fonts"));
    // One font at the top level, one in "fonts" that is no font at all.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/ui/fonts/forkawesome-webfont.ttf"), root.filePath(QStringLiteral("forkawesome-webfont.ttf"))));
    // The file has the expected name but holds plain text, so it is found and then refused by the
    // font loader.
    QFile broken(root.filePath(QStringLiteral("fonts/materialdesignicons-webfont.ttf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();

    IconFontRegistration registration(root.path());
    test::LogCapture log;
    registration.registerFonts();
    registration.registerFonts();
    EXPECT_TRUE(registration.families().contains(QStringLiteral("forkawesome")));
    // One line after two calls shows that the second call doesn't report the refused file again.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to register icon font")).size(), 1);
    EXPECT_TRUE(registration.attempted());
}

TEST_F(IconTest, EverySymbolNameDrawsAGlyphOfItsFont)
{
    const QStringList names = symbols::names();
    // Names the screens rely on.
    for (const char *name : {"magnifyingglass", "sparkles", "arrow.down.circle", "pause.fill", "globe", "checkmark",
                             "person", "person.fill", "ellipsis", "folder", "xmark", "gearshape", "building.2",
                             "sidebar.left", "chevron.up.chevron.down", "rectangle.portrait.and.arrow.right",
                             "arrow.up.right.square", "arrow.clockwise", "square.stack.3d.up",
                             "person.2.badge.gearshape", "person.crop.circle", "doc.text", "text.alignleft",
                             "text.justify.left"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    for (const auto &name : names) {
        const auto glyph = symbols::glyph(name);
        // This must stop the test on failure, because the glyph is dereferenced on the next lines.
        ASSERT_TRUE(glyph) << name.toStdString();
        const QFontMetricsF metrics(symbols::font(glyph->set, 24));
        // The ink count alone could be satisfied by the placeholder, so the font itself is asked
        // whether it has the code point.
        EXPECT_TRUE(metrics.inFontUcs4(glyph->codePoint)) << name.toStdString() << " not in its font";
        EXPECT_GT(symbolInk(name), 10) << name.toStdString();
    }
}

TEST_F(IconTest, AnUnknownNameDrawsAPlaceholderAndIsLoggedOnce)
{
    test::LogCapture log;
    // Drawn twice on purpose: the placeholder must appear both times, while the name is logged
    // only the first time.
    EXPECT_GT(symbolInk(QStringLiteral("no.such.symbol")), 10);
    EXPECT_GT(symbolInk(QStringLiteral("no.such.symbol")), 10);
    EXPECT_EQ(log.linesContaining(QStringLiteral("\"no.such.symbol\"")).size(), 1);

    // Icons for standard controls come out sharp at device pixel ratio 2.
    const QPixmap pixmap = symbols::icon(QStringLiteral("checkmark"), Qt::black).pixmap(QSize(16, 16), 2.0);
    // 16 × 16 logical pixels at ratio 2 give 32 × 32 device pixels.
    EXPECT_EQ(pixmap.size(), QSize(32, 32));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
}

TEST_F(IconTest, AnIconInANamedColourFollowsTheAppearance)
{
    // The icon is made once, before the loop, so its colour has to be resolved when a pixmap is
    // requested and not when the icon is created.
    const QIcon icon = symbols::icon(QStringLiteral("stop.fill"), palette::workspaceRecordingColor);
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage();
        // The middle of the filled square.
        EXPECT_EQ(image.pixelColor(12, 12), palette::workspaceRecordingColor.resolve(scheme));
    }
}

TEST_F(IconTest, KnownIconCasesKeepTheirCodePointsAndDraw)
{
    EXPECT_EQ(allFontAwesomeIcons().size(), 28u);
    EXPECT_EQ(rawValue(FontAwesomeIcon::partyHorn), QString(QChar(0xE31B)));
    // The raw value must also lead back to the same case, so changing a code point breaks both
    // directions.
    EXPECT_EQ(fontAwesomeIconFromRawValue(QString(QChar(0xE31B))), FontAwesomeIcon::partyHorn);
    EXPECT_EQ(fontAwesomeIconFromRawValue(QString(QChar(0xF002))), FontAwesomeIcon::magnifyingGlass);
    // Rejected inputs are the empty string, a plain letter, a valid character given twice, and
    // U+F000, which belongs to no case.
    for (const QString &text : {QString(), QStringLiteral("a"), QString(QChar(0xE31B)) + QChar(0xE31B), QString(QChar(0xF000))})
        EXPECT_FALSE(fontAwesomeIconFromRawValue(text)) << text.toStdString();

    for (const auto icon : allFontAwesomeIcons()) {
        EXPECT_EQ(fontAwesomeIconFromRawValue(rawValue(icon)), icon);
        FAIcon view(icon, 23);
        view.setColor(Qt::black);
        // The view is never shown or laid out, so it needs its preferred size before it can be
        // rendered.
        view.resize(view.sizeHint());
        EXPECT_GT(test::inkPixels(test::render(view), Qt::transparent), 10) << rawValue(icon).toUcs4().front();
        const auto glyph = fontAwesomeGlyph(icon);
        EXPECT_TRUE(QFontMetricsF(symbols::font(glyph.set, 23)).inFontUcs4(glyph.codePoint));
    }
}

TEST_F(IconTest, ActivityIndicatorSpinsWhileShownUnlessMotionIsReduced)
{
    ActivityIndicator indicator;
    EXPECT_EQ(indicator.size(), QSize(16, 16));
    EXPECT_FALSE(indicator.isSpinning());
    indicator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&indicator));
    EXPECT_TRUE(indicator.isSpinning());
    const QImage first = test::render(indicator);
    EXPECT_GT(test::inkPixels(first, Qt::transparent), 10);
    // It is a ring: the centre stays empty.
    EXPECT_EQ(first.pixelColor(8, 8).alpha(), 0);
    // Motion is switched while the indicator is visible: it must stop and start again at once,
    // without being hidden and shown.
    appearance().setReduceMotion(true);
    EXPECT_FALSE(indicator.isSpinning());
    appearance().setReduceMotion(false);
    EXPECT_TRUE(indicator.isSpinning());
    indicator.hide();
    EXPECT_FALSE(indicator.isSpinning());
}

TEST_F(IconTest, AToolbarSymbolShowsOnlyItsSymbolInAFixedFrameAndNamesTheButton)
{
    QToolButton button;
    WorkspaceToolbarSymbol{QStringLiteral("More transcript actions"), QStringLiteral("ellipsis.circle")}.applyTo(button);
    EXPECT_EQ(button.size(), QSize(32, 32));
    // Equal minimum and maximum sizes keep a layout from stretching or shrinking the button.
    EXPECT_EQ(button.minimumSize(), button.maximumSize());
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button.accessibleName(), QStringLiteral("More transcript actions"));
    EXPECT_FALSE(button.icon().isNull());
    const QImage image = button.icon().pixmap(18, 18).toImage();
    EXPECT_GT(test::inkPixels(image, Qt::transparent), 10);
}

} // namespace
} // namespace quendel
