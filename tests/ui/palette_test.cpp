// Every named colour in both appearances, as painted through the theme, and the standard
// controls' palette built from them.

#include "ui/design/palette.h"
#include "ui/design/theme.h"
#include "ui/design/workspacesidebarbackground.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QPainter>
#include <QTest>

namespace quendel {
namespace {

using test::ThemeTest;

// One row of the colour table. The values are written without regard to alpha, since the test that
// reads them sets the alpha byte to opaque itself.
struct ColourCase {
    const char *name;
    const DynamicColor *colour;
    QRgb dark;
    QRgb light;
};

// The hex rows have an alpha byte of zero, while qRgb() yields 0xFF there; both compare alike once
// the test has set that byte. Fractions are rounded to the nearest byte: 0.94 × 255 = 239.7 gives
// 240, and 0.235 × 255 = 59.9 gives 60.
const ColourCase colourCases[] = {
    {"accent", &palette::workspaceAccentColor, 0x8588EC, 0x625AC8},
    {"primary text", &palette::workspacePrimaryTextColor, 0xE7E8EE, 0x242632},
    {"secondary text", &palette::workspaceSecondaryTextColor, 0x969BAA, 0x666B7B},
    {"assistant", &palette::workspaceAssistantColor, 0xAD91F5, 0x7550BE},
    {"recording", &palette::workspaceRecordingColor, 0xF06068, 0xD83C48},
    {"speaker 0", &palette::speakerPaletteColors[0], 0x80A7FF, 0x3465BE},
    {"speaker 1", &palette::speakerPaletteColors[1], 0x67CBA5, 0x277858},
    {"speaker 2", &palette::speakerPaletteColors[2], 0xDCB775, 0x996021},
    {"speaker 3", &palette::speakerPaletteColors[3], 0xB69BEF, 0x7952B8},
    {"speaker 4", &palette::speakerPaletteColors[4], 0xE19BB7, 0xA34A70},
    {"speaker 5", &palette::speakerPaletteColors[5], 0x7AC4D5, 0x27798D},
    // Given as fractions: (40, 43, 54)/255 and (0.94, 0.945, 0.96).
    {"surface fill", &palette::surfaceFillColor, qRgb(40, 43, 54), qRgb(240, 241, 245)},
    // (29, 32, 41)/255 and (0.925, 0.932, 0.956).
    {"sidebar background", &palette::sidebarBackgroundColor, qRgb(29, 32, 41), qRgb(236, 238, 244)},
    {"primary button label", &palette::primaryButtonLabelColor, qRgb(19, 21, 28), qRgb(255, 255, 255)},
    // (0.22, 0.235, 0.295) and (0.84, 0.86, 0.96).
    {"selected item", &palette::selectedItemFillColor, qRgb(56, 60, 75), qRgb(214, 219, 245)},
};

// Paints the colour over full transparency and reads an inner pixel back, so a colour that is not
// opaque shows up as an alpha below 255 instead of blending into some background.
QColor painted(const QColor &colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so it has to be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(image.rect(), colour);
    painter.end();
    return image.pixelColor(2, 2);
}

class PaletteTest : public ThemeTest {};

TEST_F(PaletteTest, EveryColourPaintsItsExactValueInBothAppearances)
{
    for (const auto &entry : colourCases) {
        for (const auto scheme : {ColorScheme::Dark, ColorScheme::Light}) {
            // The scheme must be set first: Theme::color() is given only the colour, so the
            // appearance decides which of its two values comes back.
            appearance().setColorScheme(scheme);
            const QRgb expected = scheme == ColorScheme::Dark ? entry.dark : entry.light;
            const QColor colour = painted(Theme::shared().color(*entry.colour));
            // Setting the top byte turns 0x8588EC into 0xFF8588EC, so the comparison covers
            // opacity as well as the three channels.
            EXPECT_EQ(colour.rgba(), expected | 0xFF000000u)
                << entry.name << (scheme == ColorScheme::Dark ? " dark " : " light ") << test::describe(colour);
        }
    }
}

TEST_F(PaletteTest, AccentComponentsAreExactByteFractions)
{
    // QColor keeps components as floats.
    const QColor dark = palette::workspaceAccentColor.resolve(ColorScheme::Dark);
    // The same accent as in the table, in decimal: 0x85, 0x88, 0xEC are 133, 136, 236, and the
    // light 0x62, 0x5A, 0xC8 are 98, 90, 200.
    EXPECT_FLOAT_EQ(dark.redF(), 133 / 255.0f);
    EXPECT_FLOAT_EQ(dark.greenF(), 136 / 255.0f);
    EXPECT_FLOAT_EQ(dark.blueF(), 236 / 255.0f);
    EXPECT_FLOAT_EQ(dark.alphaF(), 1.0f);
    const QColor light = palette::workspaceAccentColor.resolve(ColorScheme::Light);
    EXPECT_FLOAT_EQ(light.redF(), 98 / 255.0f);
    EXPECT_FLOAT_EQ(light.greenF(), 90 / 255.0f);
    EXPECT_FLOAT_EQ(light.blueF(), 200 / 255.0f);
}

TEST_F(PaletteTest, StandardControlsDrawWithTheNamedColours)
{
    for (const auto scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        // The scheme is passed in, so both palettes can be checked without switching the
        // appearance.
        const QPalette qt = Theme::qtPalette(scheme);
        EXPECT_EQ(qt.color(QPalette::Highlight), palette::workspaceAccentColor.resolve(scheme));
        EXPECT_EQ(qt.color(QPalette::WindowText), palette::workspacePrimaryTextColor.resolve(scheme));
        EXPECT_EQ(qt.color(QPalette::Text), palette::workspacePrimaryTextColor.resolve(scheme));
        EXPECT_EQ(qt.color(QPalette::PlaceholderText), palette::workspaceSecondaryTextColor.resolve(scheme));
        EXPECT_EQ(qt.color(QPalette::Button), palette::surfaceFillColor.resolve(scheme));
        // The window colour itself is not pinned down, only its side of the middle of the 0–255
        // lightness range: below 128 for dark, 128 or above for light.
        EXPECT_EQ(qt.color(QPalette::Window).lightness() < 128, scheme == ColorScheme::Dark);
    }
}

TEST_F(PaletteTest, StandardButtonsAndFieldsAreRoundedAndFilledFromThePalette)
{
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        // The controls are created after the switch, so each round tests how they first appear.
        // Changing the scheme under a living control is left to the slider test.
        appearance().setColorScheme(scheme);
        QPushButton button(QStringLiteral("Save"));
        QLineEdit field;
        // The casts give both pointers one type, which the braced list needs to be deduced.
        for (QWidget *control : {static_cast<QWidget *>(&button), static_cast<QWidget *>(&field)}) {
            control->resize(control->sizeHint());
            EXPECT_GE(control->height(), 30);
            const QImage image = test::render(*control);
            // The two kinds of control take their fill from different places: the button from the
            // surface fill, the field from the palette's Base role.
            const QColor fill = control == &button ? palette::surfaceFillColor.resolve(scheme)
                                                   : Theme::qtPalette(scheme).color(QPalette::Base);
            EXPECT_EQ(image.pixelColor(3, control->height() / 2), fill) << test::describe(image.pixelColor(3, control->height() / 2));
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corner";
        }
    }
}

TEST_F(PaletteTest, SwitchingTheSchemeRepaintsAVisibleSurfaceWithTheOtherColours)
{
    // No scheme is set here: the first checks rely on the fixture starting in the light
    // appearance.
    WorkspaceSidebarBackground background;
    background.resize(60, 40);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    EXPECT_EQ(test::render(background).pixelColor(30, 20), palette::sidebarBackgroundColor.resolve(ColorScheme::Light));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, false);

    int paints = 0;
    // Counts the paint events delivered to the widget it is installed on. It keeps a reference to
    // the caller's counter, which therefore has to outlive it.
    struct PaintCounter : QObject {
        int &count;
        explicit PaintCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            // Returning false lets the event go on to the widget, which still paints itself.
            return false;
        }
    } counter(paints);
    // Installed only after the first exposure and render, so that painting from the set-up is not
    // counted.
    background.installEventFilter(&counter);

    appearance().setColorScheme(ColorScheme::Dark);
    // The wait comes before the next render because rendering paints the widget by itself and
    // would hide a missing repaint. Here the paint has to come from the scheme switch.
    ASSERT_TRUE(test::waitUntil([&] { return paints > 0; }));
    EXPECT_EQ(test::render(background).pixelColor(30, 20), palette::sidebarBackgroundColor.resolve(ColorScheme::Dark));
    // Standard controls follow through the application palette.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), palette::workspaceAccentColor.resolve(ColorScheme::Dark));
}

TEST_F(PaletteTest, SlidersKeepALightRoundKnobAndAnAccentTrackAcrossALiveSchemeSwitch)
{
    // Derives from QSlider only to reach initStyleOption(), which is protected, and so ask the
    // style where it puts the knob.
    struct Slider : QSlider {
        using QSlider::QSlider;
        QRect handle() const
        {
            QStyleOptionSlider option;
            initStyleOption(&option);
            return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        }
    } slider(Qt::Horizontal);
    slider.setRange(0, 100);
    // Half of the range puts the knob near x = 100 of 200, so the samples at x = 50 and x = 150
    // fall on the filled and the unfilled part of the track.
    slider.setValue(50);
    slider.resize(200, slider.sizeHint().height());
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    // Taken once for both rounds, as neither the value nor the size changes when the scheme does.
    const QRect handle = slider.handle();
    const int middle = handle.center().y();
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        const QColor accent = palette::workspaceAccentColor.resolve(scheme);
        // The slider is already on screen, so its palette must have caught up before it is
        // rendered; otherwise the old accent could be sampled.
        ASSERT_TRUE(test::waitUntil([&] { return slider.palette().color(QPalette::Highlight) == accent; }));
        const QImage image = test::render(slider);
        const QColor knob = image.pixelColor(handle.center());
        EXPECT_GT(knob.lightness(), 200) << "the knob stays light: " << test::describe(knob);
        EXPECT_TRUE(test::near(image.pixelColor(slider.width() / 4, middle), accent))
            << "filled up to the knob: " << test::describe(image.pixelColor(slider.width() / 4, middle));
        // The tolerance of 40 makes this check stricter, not looser: the track must differ from
        // the accent by more than a slight shade.
        EXPECT_FALSE(test::near(image.pixelColor(slider.width() * 3 / 4, middle), accent, 40))
            << "not past it";
        // Round: the corner of the knob's square shows what is behind it.
        const QColor corner = image.pixelColor(handle.topLeft() + QPoint(2, 2));
        EXPECT_FALSE(test::near(corner, knob, 30)) << test::describe(corner);
    }
}

} // namespace
} // namespace quendel
