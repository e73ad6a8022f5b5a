// The Ask home in its three situations, photographed in light and dark on a real X server and
// kept in QUENDEL_SCREENSHOT_DIR for review.

#include "ask/screen/askcomposerview.h"
#include "ask/screen/askhomesurface.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

namespace quendel {
namespace {

class AskScreenshotTest : public test::ThemeTest {};

TEST_F(AskScreenshotTest, HomeSurfaceInEachSituation)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    appearance().setReduceMotion(true);
    const QString folder =
        qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
    QDir().mkpath(folder);
    struct Situation {
        const char *name;
        bool available;
        int count;
    };
    const Situation situations[] = {{"suggestions", true, 12}, {"first", true, 0}, {"unavailable", false, 0}};
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        for (const Situation &situation : situations) {
            auto *composer = new AskComposerView;
            composer->setScopeTitle(QStringLiteral("All recordings"));
            composer->setAvailable(situation.available);
            composer->setMinimumWidth(560);
            AskHomeSurface surface(composer, defaultAskSuggestions());
            surface.setAutoFillBackground(true);
            surface.setAvailable(situation.available);
            surface.setTranscriptCount(situation.count);
            surface.resize(900, 700);
            surface.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
            test::processEventsFor(std::chrono::milliseconds(50));
            const QImage shot = surface.grab().toImage();
            const QString name = QStringLiteral("ask-home-%1-%2.png")
                                     .arg(QString::fromUtf8(situation.name),
                                          scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_TRUE(shot.save(folder + u'/' + name));
            EXPECT_GT(test::inkPixels(shot, shot.pixelColor(2, 2)), 2000) << name.toStdString();
        }
    }
}

} // namespace
} // namespace quendel
