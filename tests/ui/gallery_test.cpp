// Screenshots of the component gallery in light and dark, at the scale factor the run was
// started with (QT_SCALE_FACTOR), on a real X server. They are kept for review in the folder
// named by QUENDEL_SCREENSHOT_DIR (the build folder's "screenshots").

#include "componentgallery.h"
#include "testsupport.h"
#include "uitestsupport.h"
#include "screenshotfolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace quendel {
using quendel::test::screenshotFolder;

namespace {

class GalleryTest : public test::ThemeTest {};

TEST_F(GalleryTest, ScreenshotsInLightAndDark)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    // Still frames: the thinking band and the activity ring stand still.
    appearance().setReduceMotion(true);
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    const QString suffix = QStringLiteral("%1x").arg(qRound(scale));
    QTemporaryDir cacheFolder;

    QImage light;
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        test::ComponentGallery gallery(cacheFolder.path());
        gallery.resize(1180, 820);
        gallery.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
        ASSERT_TRUE(test::waitUntil([&] { return gallery.isReady(); }));
        test::processEventsFor(std::chrono::milliseconds(200));

        const QPixmap shot = gallery.grab();
        EXPECT_EQ(shot.devicePixelRatio(), scale);
        EXPECT_EQ(shot.size(), gallery.size() * scale);
        const QString name = QStringLiteral("gallery-%1-%2.png")
                                 .arg(scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"), suffix);
        ASSERT_TRUE(shot.save(screenshotFolder() + QLatin1Char('/') + name)) << name.toStdString();

        // The sidebar's empty lower part shows its fill in the scheme's colour.
        const QImage image = shot.toImage();
        const QColor sidebar = image.pixelColor(int(130 * scale), int(780 * scale));
        EXPECT_EQ(sidebar, palette::sidebarBackgroundColor.resolve(scheme)) << test::describe(sidebar);
        if (scheme == ColorScheme::Light)
            light = image;
        else
            EXPECT_NE(image, light);
    }
}

} // namespace
} // namespace quendel
