// A demo answer (headings, a list, a table, code, a quote and four citation pills, one hovered)
// photographed in light and dark on a real X server, kept in QUENDEL_SCREENSHOT_DIR for review.

#include "markdown/transcriptmarkdownview.h"
#include "testsupport.h"
#include "ui/design/palette.h"
#include "ui/uitestsupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QVBoxLayout>

namespace quendel {
namespace {

class MarkdownScreenshotTest : public test::ThemeTest {};

const QString demoAnswer = QStringLiteral(
    "# Weekly sync\n\n"
    "The team agreed to ship the **import** feature first [1], and to revisit *pricing* next month [2].\n\n"
    "## Decisions\n\n"
    "- Ship import on Friday [3]\n"
    "- Keep `legacy_export` until the migration ends\n"
    "  - owners: Dana and Lee\n\n"
    "| Item | Owner | Due |\n"
    "|:-----|:-----:|----:|\n"
    "| Import | Dana | Fri |\n"
    "| Pricing review | Lee | next month |\n"
    "| Docs | Sam | Mon |\n\n"
    "```python\nship(feature=\"import\", day=\"friday\")\n```\n\n"
    "> Let's not block on the docs. [4]\n\n"
    "---\n\n"
    "See [the notes](https://example.com/notes) for details.");

TEST_F(MarkdownScreenshotTest, DemoAnswerInLightAndDark)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    appearance().setReduceMotion(true);
    const QString folder = qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
    QDir().mkpath(folder);
    QImage light;
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *view = new TranscriptMarkdownView(demoAnswer, QList<int>{1, 2, 3, 4}, true, 15, 4, &window);
        layout->addWidget(view);
        window.resize(640, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::processEventsFor(std::chrono::milliseconds(100));

        ASSERT_EQ(view->pillCount(), 4);
        view->setHoveredPill(1);
        test::processEventsFor(std::chrono::milliseconds(50));

        const QImage shot = window.grab().toImage();
        const QString name = QStringLiteral("markdown-answer-%1.png").arg(scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
        ASSERT_TRUE(shot.save(folder + u'/' + name));
        // The hovered pill is filled with the accent; its neighbour is not.
        const QPointF origin = view->mapTo(&window, QPointF(0, 0));
        const QColor accent = Theme::shared().color(palette::workspaceAccentColor);
        const auto fillOf = [&](int pill) {
            const QRectF capsule = view->pillRect(pill).translated(origin);
            return shot.pixelColor(int(capsule.left() + 3), int(capsule.center().y()));
        };
        EXPECT_TRUE(test::near(fillOf(1), accent, 8)) << test::describe(fillOf(1));
        EXPECT_FALSE(test::near(fillOf(0), accent, 8)) << test::describe(fillOf(0));
        if (scheme == ColorScheme::Light)
            light = shot;
        else
            EXPECT_NE(shot, light);
    }
}

} // namespace
} // namespace quendel
