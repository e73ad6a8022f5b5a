// A demo answer (headings, a list, a table, code, a quote and four citation pills, one hovered)
// photographed in light and dark on a real X server, kept in QUENDEL_SCREENSHOT_DIR for review.

#include "markdown/transcriptmarkdownview.h"
#include "testsupport.h"
#include "ui/design/palette.h"
#include "ui/uitestsupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QScrollBar>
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

// The demo answer in a window with 24 px margins, shown.
struct AnswerWindow {
    QWidget window;
    TranscriptMarkdownView *view;

    AnswerWindow(int width, int height)
        : view(new TranscriptMarkdownView(demoAnswer, QList<int>{1, 2, 3, 4}, true, 15, 4, &window))
    {
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(view);
        window.resize(width, height);
        window.show();
    }
};

TEST_F(MarkdownScreenshotTest, DemoAnswerInLightAndDark)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    appearance().setReduceMotion(true);
    const QString folder = qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
    QDir().mkpath(folder);
    QImage light;
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        AnswerWindow shown(640, 900);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
        test::processEventsFor(std::chrono::milliseconds(100));
        QWidget &window = shown.window;
        TranscriptMarkdownView *view = shown.view;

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

TEST_F(MarkdownScreenshotTest, NarrowAnswerScrollsWideBlocksAndSelectsAcrossBlocks)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    appearance().setColorScheme(ColorScheme::Light);
    const QString folder = qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
    QDir().mkpath(folder);
    AnswerWindow shown(340, 1000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    test::processEventsFor(std::chrono::milliseconds(100));
    QWidget &window = shown.window;
    TranscriptMarkdownView *view = shown.view;

    // The table (block 6) wraps its cells to the width; the code (block 7) is wider than the view and scrolls.
    ASSERT_EQ(view->blocks().at(6).kind, MarkdownBlock::Kind::Table);
    EXPECT_EQ(view->horizontalScrollBar(6), nullptr);
    ASSERT_NE(view->horizontalScrollBar(7), nullptr);
    view->horizontalScrollBar(7)->setValue(view->horizontalScrollBar(7)->maximum());
    // From the first paragraph into the first list item.
    const auto [firstRun, unused] = view->document().runsOfBlock(1);
    const auto [itemRun, unused2] = view->document().runsOfBlock(3);
    view->setSelection({int(firstRun), 4}, {int(itemRun), 11});
    test::processEventsFor(std::chrono::milliseconds(50));

    const QImage shot = window.grab().toImage();
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/markdown-answer-narrow.png")));
    EXPECT_EQ(view->selectedText().section(u'\n', -1), QStringLiteral("Ship import"));
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const QPointF origin = view->mapTo(&window, QPointF(0, 0));
    const auto highlighted = [&](int block) {
        const QRect box = view->blockRect(block).translated(origin).toRect();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (test::near(shot.pixelColor(x, y), highlight, 4))
                    return true;
        return false;
    };
    EXPECT_TRUE(highlighted(1));
    EXPECT_TRUE(highlighted(2));
    EXPECT_TRUE(highlighted(3));
    EXPECT_FALSE(highlighted(4));
}

} // namespace
} // namespace quendel
