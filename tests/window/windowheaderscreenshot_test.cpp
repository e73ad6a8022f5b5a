// The reader column of the signed-in window with the header of an open transcript, a toast and a
// banner, under a real X server in both schemes; the pictures stay in the screenshots folder.

#include "standin/demooperations.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptheaderview.h"
#include "window/transcriptreadercolumn.h"
#include "windowfixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using nlohmann::json;
using standin::Reply;

namespace {

class WindowHeaderScreenshotTest : public WindowFixture {
protected:
    void SetUp() override
    {
        // On another platform the set-up stops here and the test body is skipped. TearDown still
        // runs and finds an empty view.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        WindowFixture::SetUp();
        Theme::shared().applyToApplication();
        // The theme is shared by the whole process. Reduced motion keeps the pictures from
        // depending on the moment of an animation.
        Theme::shared().appearance().setReduceMotion(true);
        folder = qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
        QDir().mkpath(folder);
        // The meeting lasts 1765879200 - 1765875600 = 3600 seconds, one hour, and starts at the
        // creation time of the transcript added below.
        server.on("GET", "/v1/calendar/recordings/{id}",
                  Reply::json(200, {{"meeting", {{"id", "e-1"}, {"title", "Quarterly planning"}, {"start_at", 1765875600},
                                                 {"end_at", 1765879200}}},
                                    {"can_edit", true}}));
        // Possible only after the base set-up, which makes the library.
        library->addTranscript({{"id", 30},
                                {"uuid", "t-shot"},
                                {"file_id", "f-shot"},
                                {"source", "desktop"},
                                {"headline", "Quarterly planning with the design team"},
                                {"created_at", 1765875600},
                                {"starred", true},
                                {"collections", json::array({{{"uuid", "c-1"}, {"name", "Plans"}},
                                                             {{"uuid", "c-2"}, {"name", "Design"}}})}});
    }

    void TearDown() override
    {
        view.reset();
        // Other tests in the same process see the same theme, so the scheme and the motion setting
        // are put back.
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        Theme::shared().appearance().setReduceMotion(false);
        processEventsFor(std::chrono::milliseconds(20));
    }

    QString folder;
    std::unique_ptr<AccountView> view;
};

TEST_F(WindowHeaderScreenshotTest, TheReaderColumnWithItsHeaderInBothSchemes)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        // Without this, the list requests of the light pass would still count in the dark pass,
        // and the wait below could end before the new view has begun to load.
        server.clearRequests();
        view = std::make_unique<AccountView>(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        view->resize(1200, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(waitUntil([&] { return listRequests() > 0 && !view->controller()->transcriptsModel().isLoading(); }));
        TranscriptListViewModel &list = view->controller()->transcriptsModel();
        // The selection below takes the first transcript, which needs a list that is not empty.
        ASSERT_FALSE(list.transcripts().isEmpty());
        view->libraryPanel()->selectTranscript(list.transcripts().first());
        ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
        TranscriptReaderColumn *column = view->readerColumn();
        // A loaded detail is not enough: the header's speakers are an optional value that may
        // still be unset, and the picture would then lack them.
        ASSERT_TRUE(waitUntil([&] { return column->headerView()->metadata().speakers.has_value(); }));
        // The toast and the banner go up once the header is filled, so that one picture holds all
        // three.
        view->controller()->toasts().show(QStringLiteral("Link copied"), TranscriptToast::Kind::Success);
        list.showDetailBanner(QStringLiteral("Your workspace role cannot summarize this transcript."));
        processEventsFor(std::chrono::milliseconds(300));
        const QString name = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        // This paints the column itself and does not read the screen, so other windows cannot get
        // into the picture.
        const QImage shot = column->grab().toImage();
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/window-header-%1.png").arg(name)));
        EXPECT_TRUE(column->headerView()->isVisible());
        // The light view is gone, and its queued events are delivered, before the dark one is
        // made. If an assertion leaves the loop early, TearDown does this instead.
        view.reset();
        processEventsFor(std::chrono::milliseconds(50));
    }
}

} // namespace
