// Surfaces, the separator and the action button, read back from what they draw.

#include "ui/design/workspaceactionbutton.h"
#include "ui/design/workspacecomposersurface.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/workspacesurface.h"
#include "testsupport.h"
#include "uitestsupport.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace quendel {
namespace {

using test::composite;
using test::render;
using test::ThemeTest;

class SurfaceTest : public ThemeTest {};

TEST_F(SurfaceTest, FillAndBorderFollowContrastAndTransparency)
{
    struct Case {
        const char *name;
        ColorScheme scheme;
        bool increasedContrast;
        bool reduceTransparency;
        qreal borderOpacity;
    };
    const Case cases[] = {
        {"dark, reduce transparency", ColorScheme::Dark, false, true, 0.08},
        {"light, reduce transparency", ColorScheme::Light, false, true, 0.08},
        {"dark, increased contrast", ColorScheme::Dark, true, false, 0.45},
        {"light, increased contrast", ColorScheme::Light, true, false, 0.45},
    };
    for (const auto &c : cases) {
        appearance().setColorScheme(c.scheme);
        appearance().setIncreasedContrast(c.increasedContrast);
        appearance().setReduceTransparency(c.reduceTransparency);
        WorkspaceSurface surface(12);
        surface.resize(120, 80);
        const QImage image = render(surface);
        const QColor fill = palette::surfaceFillColor.resolve(c.scheme);
        const QColor primary = c.scheme == ColorScheme::Dark ? QColor(Qt::white) : QColor(Qt::black);
        // No sheen in either case: the fill is exact everywhere inside.
        EXPECT_EQ(image.pixelColor(20, 20), fill) << c.name;
        EXPECT_EQ(image.pixelColor(100, 60), fill) << c.name;
        EXPECT_TRUE(test::near(image.pixelColor(60, 0), composite(fill, primary, c.borderOpacity)))
            << c.name << " border " << test::describe(image.pixelColor(60, 0));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << c.name << ": rounded corner";
    }
}

TEST_F(SurfaceTest, TheSheenBrightensTheTopLeadingCornerOnly)
{
    appearance().setColorScheme(ColorScheme::Dark);
    WorkspaceSurface surface(12);
    surface.resize(200, 200);
    const QImage image = render(surface);
    const QColor fill = palette::surfaceFillColor.resolve(ColorScheme::Dark);
    const QColor topLeading = image.pixelColor(8, 8);
    EXPECT_GT(topLeading.red(), fill.red());
    EXPECT_TRUE(test::near(topLeading, composite(fill, Qt::white, 0.025), 2)) << test::describe(topLeading);
    EXPECT_TRUE(test::near(image.pixelColor(190, 190), fill, 1));
}

TEST_F(SurfaceTest, ZeroCornerRadiusGivesSquareCorners)
{
    appearance().setReduceTransparency(true);
    WorkspaceSurface surface(0);
    surface.resize(40, 40);
    const QImage image = render(surface);
    EXPECT_TRUE(test::near(image.pixelColor(0, 0), composite(palette::surfaceFillColor.resolve(ColorScheme::Light), Qt::black, 0.08)))
        << test::describe(image.pixelColor(0, 0));
}

TEST_F(SurfaceTest, ClicksPassThroughSurfacesToTheControlsBeneath)
{
    for (const bool composer : {false, true}) {
        QWidget window;
        window.resize(200, 120);
        auto *button = new QPushButton(QStringLiteral("Under"), &window);
        button->setGeometry(20, 20, 160, 80);
        WorkspaceSurface *surface = composer ? new WorkspaceComposerSurface(&window) : new WorkspaceSurface(12, &window);
        surface->setGeometry(0, 0, 200, 120);
        surface->raise();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(button, &QPushButton::clicked);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 60));
        EXPECT_EQ(clicks.count(), 1) << (composer ? "composer surface" : "surface");
    }
    EXPECT_EQ(WorkspaceComposerSurface().cornerRadius(), 16);
}

TEST_F(SurfaceTest, SeparatorIsOneHairlineHigh)
{
    for (const bool contrast : {false, true}) {
        appearance().setIncreasedContrast(contrast);
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        auto *separator = new WorkspaceSeparator;
        layout->addWidget(separator);
        holder.resize(100, 50);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        EXPECT_EQ(separator->height(), 1);
        EXPECT_EQ(separator->width(), layout->contentsRect().width());
        const QColor drawn = render(*separator).pixelColor(10, 0);
        EXPECT_EQ(drawn.alpha(), qRound((contrast ? 0.4 : 0.09) * 255)) << test::describe(drawn);
    }
}

TEST_F(SurfaceTest, ActionButtonOpacityFollowsEnabledAndPressed)
{
    struct Case {
        bool primary;
        bool enabled;
        bool pressed;
        qreal opacity;
    };
    const Case cases[] = {
        {true, true, false, 1.0},   {true, true, true, 0.75},   {true, false, false, 0.4},  {true, false, true, 0.4},
        {false, true, false, 1.0},  {false, true, true, 0.75},  {false, false, false, 0.4},
    };
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        for (const auto &c : cases) {
            WorkspaceActionButton button(QStringLiteral("Go"), c.primary);
            button.resize(button.sizeHint());
            button.setEnabled(c.enabled);
            button.setDown(c.pressed);
            const QColor background =
                (c.primary ? palette::workspaceAccentColor : palette::surfaceFillColor).resolve(scheme);
            // Away from the label and the rounded corners.
            const QColor drawn = render(button).pixelColor(6, button.height() / 2);
            EXPECT_EQ(drawn.alpha(), qRound(c.opacity * 255))
                << "primary " << c.primary << " enabled " << c.enabled << " pressed " << c.pressed;
            EXPECT_TRUE(test::near(QColor(drawn.rgb()), background, 2)) << test::describe(drawn);
        }
    }
}

TEST_F(SurfaceTest, ActionButtonLabelColourAndMinimumSize)
{
    WorkspaceActionButton empty(QString(), false);
    EXPECT_GE(empty.sizeHint().width(), 80);
    EXPECT_GE(empty.sizeHint().height(), 34);
    WorkspaceActionButton wide(QStringLiteral("A much longer action label"), false);
    EXPECT_GT(wide.sizeHint().width(), 80);

    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        WorkspaceActionButton button(QStringLiteral("MMMM"), true);
        button.resize(button.sizeHint());
        const QImage image = render(button);
        const QColor label = palette::primaryButtonLabelColor.resolve(scheme);
        int labelPixels = 0;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y)
                labelPixels += test::near(image.pixelColor(x, y), label, 8) ? 1 : 0;
        }
        EXPECT_GT(labelPixels, 10) << (scheme == ColorScheme::Dark ? "dark" : "light");
    }
}

} // namespace
} // namespace quendel
