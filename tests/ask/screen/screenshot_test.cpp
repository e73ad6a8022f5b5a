// The Ask home in its three situations, photographed in light and dark on a real X server and
// kept in QUENDEL_SCREENSHOT_DIR for review.

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "ask/engine/askquendelmodel.h"
#include "ask/screen/askcomposerview.h"
#include "ask/screen/askhistorysheet.h"
#include "ask/screen/askhomesurface.h"
#include "ask/screen/askmessagerow.h"
#include "ask/screen/askquendelview.h"
#include "core/clock.h"
#include "markdown/transcriptmarkdownview.h"
#include "standin/askroutes.h"
#include "standin/standinserver.h"
#include "screenshotfolder.h"
#include "standinsignin.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QPushButton>
#include <QToolButton>

#include <QGuiApplication>
#include <QTest>

namespace quendel {
namespace {

class AskScreenshotTest : public test::ThemeTest {
protected:
    static void save(QWidget &widget, const QString &name)
    {
        const QImage shot = widget.grab().toImage();
        ASSERT_TRUE(shot.save(test::screenshotFolder() + u'/' + name));
        EXPECT_GT(test::inkPixels(shot, shot.pixelColor(2, 2)), 2000) << name.toStdString();
    }
};

TEST_F(AskScreenshotTest, HomeSurfaceInEachSituation)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    appearance().setReduceMotion(true);
    const QString folder = test::screenshotFolder();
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

// The screen against the stand-in's demo: an answer streamed to its end with its sources open and
// the pointer over its first pill, then the history sheet.
TEST_F(AskScreenshotTest, AStreamedAnswerWithItsSourcesAndTheHistorySheet)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    appearance().setReduceMotion(true);
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    standin::installAskRoutes(server);
    test::FakeTokenProvider tokens;
    tokens.issuedToken = test::signInAtStandin(server);
    APIClient client(tokens, server.serviceHosts());
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance().setColorScheme(scheme);
        const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        AskQuendelView view(client, {}, Clock::system());
        view.setAutoFillBackground(true);
        view.resize(1000, 760);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(test::waitUntil([&] { return !view.model().history().isEmpty(); }));
        view.setDraft(QStringLiteral("What did customers say about onboarding?"));
        view.submitDraft();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QList<ask::AskMessage> &messages = view.model().messages();
                return !view.model().isBusy() && messages.size() == 2 && messages.last().citations
                    && !messages.last().text.isEmpty();
            },
            std::chrono::seconds(20)));
        ASSERT_EQ(view.messageRows().size(), 2);
        AskMessageRow *answer = view.messageRows().last();
        ASSERT_TRUE(answer->showsSources());
        if (answer->sourcesToggle() && !answer->sourcesToggle()->isChecked())
            answer->sourcesToggle()->click();
        test::processEventsFor(std::chrono::milliseconds(300));
        TranscriptMarkdownView *text = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            text = answer->findChild<TranscriptMarkdownView *>();
            return text && text->pillCount() > 0 && text->pillRect(0).isValid();
        })) << "the paced reveal shows the first pill";
        text->setHoveredPill(0);
        test::processEventsFor(std::chrono::milliseconds(100));
        save(view, QStringLiteral("ask-answer-%1.png").arg(suffix));

        view.presentHistory();
        AskHistorySheet *sheet = view.historySheet();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        ASSERT_TRUE(test::waitUntil([&] { return sheet->rowTitles().size() >= 3; }));
        test::processEventsFor(std::chrono::milliseconds(100));
        save(*sheet, QStringLiteral("ask-history-%1.png").arg(suffix));
        sheet->doneButton()->click();
    }
}

} // namespace
} // namespace quendel
