// The signed-in window on a real X server (Xvfb): the reader with two generated tabs open. The
// screenshots are kept in QUENDEL_SCREENSHOT_DIR (the build folder's "screenshots").

#include "readercontentfixture.h"
#include "export/transcriptexportsheet.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "window/exportsheetpresenter.h"
#include "window/accountview.h"
#include "window/transcriptreadercolumn.h"
#include "window/transcripttabsrow.h"
#include "screenshotfolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

class WindowScreensTest : public WindowFixture {};

/// Shows `view` and opens the oldest listed transcript in its reader.
void showWithTheLastTranscript(AccountView &view)
{
    view.show();
    // The controller may not exist yet right after show(), so it is tested before the list is
    // touched; && stops at the first false part.
    ASSERT_TRUE(waitUntil([&] { return view.controller() && !view.controller()->transcriptsModel().isLoading()
                                       && !view.controller()->transcriptsModel().transcripts().isEmpty(); }));
    TranscriptListViewModel &list = view.controller()->transcriptsModel();
    // Relies on the list running from newest to oldest. The choice goes through the library panel,
    // as a user's click would.
    view.libraryPanel()->selectTranscript(list.transcripts().last());
    ASSERT_TRUE(waitUntil([&] { return view.controller()->hasLoadedDetail(); }));
}

TEST_F(WindowScreensTest, TheReaderWithATranslationAndMeetingNotesInTabs)
{
    // Must be in place before the view asks for notes or a translation.
    serveReaderOutputs(server);
    for (const QSize size : {QSize(1440, 900), QSize(1000, 700)}) {
        // A new view for each size, so the second picture does not start with the first one's
        // tabs.
        AccountView view(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        view.resize(size);
        // An ASSERT inside a helper leaves only that helper; this wrapper stops the test as well.
        ASSERT_NO_FATAL_FAILURE(showWithTheLastTranscript(view));
        TranscriptListViewModel &list = view.controller()->transcriptsModel();

        TranscriptViewSwitcher &switcher = view.controller()->viewSwitcher();
        switcher.selectAIAction(TranscriptAIAction::Notes);
        // The notes must be finished before the translation is asked for, so both tabs have their
        // content in the picture.
        ASSERT_TRUE(waitUntil([&] { return !list.isActionLoading(); }));
        switcher.selectTranslation(QStringLiteral("Français"), QStringLiteral("fr"), TranscriptTranslationType::Formatted);
        ASSERT_TRUE(waitUntil([&] { return !list.isTranslationLoading(); }));
        auto *row = view.readerColumn()->findChild<TranscriptTabsRow *>();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isVisible());
        // Layout and painting need some turns of the event loop before the picture is taken.
        processEventsFor(std::chrono::milliseconds(400));

        // Gives one file per size, such as window-tabs-1440x900.png.
        const QString path = screenshotFolder()
            + QStringLiteral("/window-tabs-%1x%2.png").arg(size.width()).arg(size.height());
        // save() returns false when the file cannot be written, for example because the folder is
        // missing.
        ASSERT_TRUE(view.grab().save(path)) << path.toStdString();
    }
}

TEST_F(WindowScreensTest, TheExportSheetOfTheTranslationOnDisplay)
{
    serveReaderOutputs(server);
    AccountView view(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
    view.resize(1200, 800);
    ASSERT_NO_FATAL_FAILURE(showWithTheLastTranscript(view));
    TranscriptListViewModel &list = view.controller()->transcriptsModel();
    // The translation has to be on display first, since the sheet is meant to open for what the
    // reader shows.
    view.controller()->viewSwitcher().selectTranslation(QStringLiteral("Français"), QStringLiteral("fr"));
    ASSERT_TRUE(waitUntil([&] { return !list.isTranslationLoading(); }));

    // The summary can be dereferenced because the helper has already selected a transcript.
    view.libraryPanel()->exportTranscript(*list.selectedTranscriptSummary(), TranscriptExportDestination::Pdf);
    TranscriptExportSheet *sheet = view.exportSheets()->sheet();
    // The sheet must exist as soon as the export call returns; becoming visible may take longer
    // and is waited for.
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    processEventsFor(std::chrono::milliseconds(300));
    const QString path = screenshotFolder() + QStringLiteral("/window-export-sheet.png");
    // Grabs the sheet alone, without the window behind it.
    ASSERT_TRUE(sheet->grab().save(path)) << path.toStdString();
}

} // namespace
