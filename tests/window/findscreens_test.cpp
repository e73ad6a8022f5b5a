// Screenshots of the reader with the find bar showing matches, in light and dark on a real X
// server, kept for review in the folder named by QUENDEL_SCREENSHOT_DIR (the build folder's
// "screenshots").

#include "readertranscriptfixture.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/readerpane.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/passagebookmarkcontroller.h"
#include "window/transcriptfind.h"
#include "window/transcriptfindbar.h"
#include "window/transcriptreadercolumn.h"
#include "screenshotfolder.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

class FindScreensTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Theme::shared().applyToApplication();
        Theme::shared().appearance().setReduceMotion(true);
    }

    // nullopt removes an override instead of choosing a value, so tests that run later in this
    // process do not inherit the dark scheme or the reduced motion.
    void TearDown() override
    {
        Theme::shared().appearance().setColorScheme(std::nullopt);
        Theme::shared().appearance().setReduceMotion(std::nullopt);
        processEventsFor(std::chrono::milliseconds(20));
    }
};

TEST_F(FindScreensTest, TheReaderWithTheFindBarShowingMatches)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    nlohmann::json utterances = nlohmann::json::array();
    // The word "budget" stands once in the first, second and fourth line and in no other, which is
    // where the three matches expected below come from.
    const char *lines[] = {"Let's go through the budget for the next quarter.",
                           "The travel budget is the part I worry about.",
                           "We could move the offsite to spring.",
                           "Then the budget holds, and we keep the hiring plan.",
                           "Agreed. I'll write it up for Friday."};
    // Speakers alternate, starting with Ann, and the last argument grows by 4000: index 3 is Bob
    // at 12000.
    for (int i = 0; i < 5; ++i)
        utterances.push_back(utteranceJson(i % 2 ? "Bob" : "Ann", lines[i], 4000 * i));
    ASSERT_TRUE(library->update("t-2", [&](nlohmann::json &row) { row["utterances"] = utterances; }));

    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        AccountView view(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        view.resize(1100, 640);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        AccountViewController &controller = *view.controller();
        TranscriptListViewModel &list = controller.transcriptsModel();
        ASSERT_TRUE(waitUntil([&] { return !list.transcripts().isEmpty() && !list.isLoading(); }));
        list.selectTranscript(list.transcripts().first(), false);
        ASSERT_TRUE(waitUntil([&] { return controller.hasLoadedDetail(); }));
        processEventsFor(std::chrono::milliseconds(100));

        controller.find().openFindBar();
        TranscriptFindBar *bar = view.readerColumn()->findBar();
        QTest::keyClicks(bar->field(), QStringLiteral("budget"));
        ASSERT_TRUE(waitUntil([&] { return controller.state().findMatches().size() == 3; }));
        // Typing leaves the first match current, so one step forward gives the counter "2 / 3".
        bar->nextButton()->click();
        controller.passageBookmarks().toggleBookmark(2, 0, 0);
        processEventsFor(std::chrono::milliseconds(400));
        EXPECT_EQ(bar->counter()->text(), QStringLiteral("2 / 3"));

        const QString name = QStringLiteral("window-find-%1.png")
                                 .arg(scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // grab() renders the widget itself, and save() returns false when the file cannot be
        // written, which fails the test.
        ASSERT_TRUE(view.grab().save(screenshotFolder() + u'/' + name)) << name.toStdString();
    }
}

} // namespace
