// The tab row and reader menus inside the signed-in window: the reader's translate and AI-output
// menus open tabs, the tabs and their close buttons switch the view, the display options offer the
// speaker rows, and an export request brings up the export sheet.

#include "window/transcripttabsrow.h"

#include "../recording/hud/hudtestsupport.h"
#include "export/exportdestinationbutton.h"
#include "export/transcriptexportsheet.h"
#include "readercontentfixture.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/readerpane/headeractionmenurow.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/translationmenu.h"
#include "transcripts/readerpane/translationmenurow.h"
#include "ui/navigation/transcripttabitem.h"
#include "ui/navigation/workspacetranscripttabs.h"
#include "window/accountview.h"
#include "window/accountwindowtoolbar.h"
#include "window/exportsheetpresenter.h"
#include "window/transcriptreadercolumn.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

class TranscriptTabsRowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        serveReaderOutputs(server);
        view = std::make_unique<AccountView>(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        recording = models.makeViewModel();
        view->setRecordingModel(recording.get());
        view->resize(1200, 800);
    }

    void TearDown() override
    {
        view.reset();
        recording.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    /// Shows the window with "t-1" open in the reader.
    void openFirstTranscript(const std::function<void(nlohmann::json &row)> &changeRow = {})
    {
        if (changeRow) {
            ASSERT_TRUE(library->update("t-1", changeRow));
        }
        view->show();
        ASSERT_TRUE(waitUntil([&] { return listRequests() > 0 && !list().isLoading(); }));
        for (const TranscriptSummary &row : list().transcripts()) {
            if (row.uuid == QLatin1String("t-1"))
                view->libraryPanel()->selectTranscript(row);
        }
        ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
        // The window applies the detail after the turn in which it arrived.
        processEventsFor(std::chrono::milliseconds(50));
        row = view->readerColumn()->findChild<TranscriptTabsRow *>();
        ASSERT_NE(row, nullptr);
    }

    TranscriptListViewModel &list() { return view->controller()->transcriptsModel(); }
    AccountViewState &state() { return view->controller()->state(); }
    bool settled()
    {
        return waitUntil([&] { return !list().isActionLoading() && !list().isTranslationLoading(); });
    }
    QStringList shownTabs() const
    {
        QStringList ids;
        for (const WorkspaceTranscriptTabs::GeneratedTab &tab : row->tabs()->state().generatedTabs)
            ids << tab.id;
        return ids;
    }
    void chooseFrenchInTheTranslateMenu()
    {
        TranslationMenu *menu = view->toolbar()->headerControls()->translationMenu();
        menu->openPopover();
        menu->searchField()->setText(QStringLiteral("Français"));
        for (TranslationMenuRow *language : menu->rows()) {
            if (language->text() == QStringLiteral("Français")) {
                language->click();
                return;
            }
        }
        ADD_FAILURE() << "no French row";
    }

    HUDModels models;
    std::unique_ptr<RecordingViewModel> recording;
    std::unique_ptr<AccountView> view;
    TranscriptTabsRow *row = nullptr;
};

TEST_F(TranscriptTabsRowTest, TheReaderMenusOpenTabsThatSwitchAndCloseTheView)
{
    openFirstTranscript();
    EXPECT_TRUE(row->isVisible());
    EXPECT_LT(row->geometry().bottom(), view->readerColumn()->pane()->geometry().top()) << "above the pane";
    EXPECT_EQ(row->tabs()->selectedTabID(), QStringLiteral("transcript"));

    chooseFrenchInTheTranslateMenu();
    ASSERT_TRUE(settled());
    view->toolbar()->headerControls()->actionRows()[0]->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(shownTabs(), (QStringList{QStringLiteral("translation-fr"), QStringLiteral("action-notes")}));
    EXPECT_EQ(row->tabs()->selectedTabID(), QStringLiteral("action-notes"));

    row->tabs()->item(QStringLiteral("translation-fr"))->tabButton()->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(state().selectedTranslationCode(), QStringLiteral("fr"));
    EXPECT_EQ(row->tabs()->selectedTabID(), QStringLiteral("translation-fr"));

    row->tabs()->item(QStringLiteral("translation-fr"))->closeButton()->click();
    EXPECT_EQ(shownTabs(), QStringList{QStringLiteral("action-notes")});
    EXPECT_EQ(row->tabs()->selectedTabID(), QStringLiteral("transcript"));
    EXPECT_EQ(state().selectedTranslation(), QStringLiteral("Translate"));
}

TEST_F(TranscriptTabsRowTest, TheDisplayOptionsSwitchTheSpeakerRows)
{
    openFirstTranscript();
    row->refreshDisplayOptions();
    ASSERT_NE(row->speakerSwitch(), nullptr);
    EXPECT_TRUE(row->speakerSwitch()->isChecked());
    EXPECT_TRUE(row->bookmarksMenu()->isEnabled());
    EXPECT_EQ(row->displayOptionsButton()->toolTip(), QStringLiteral("Transcript display options"));

    row->speakerSwitch()->trigger();
    EXPECT_FALSE(state().isUtterancesVisible());
    EXPECT_EQ(state().transcriptDisplayModePreference(), TranscriptDisplayModePreference::transcript);
    row->refreshDisplayOptions();
    EXPECT_FALSE(row->speakerSwitch()->isChecked());
}

TEST_F(TranscriptTabsRowTest, AllBlankUtterancesLeaveOnlyTheBookmarksInTheDisplayOptions)
{
    openFirstTranscript([](nlohmann::json &changed) {
        changed["utterances"] = nlohmann::json::array({{{"speaker", "Ada"}, {"text", " "}, {"start", 0}, {"end", 10}}});
    });
    row->refreshDisplayOptions();
    EXPECT_EQ(row->speakerSwitch(), nullptr);
    ASSERT_EQ(row->displayOptionsMenu()->actions().size(), 1);
    EXPECT_EQ(row->displayOptionsMenu()->actions()[0]->menu(), row->bookmarksMenu());
}

TEST_F(TranscriptTabsRowTest, AnExportRequestPresentsTheSheetAndClosingItClearsTheSelection)
{
    openFirstTranscript();
    const TranscriptSummary selected = *list().selectedTranscriptSummary();
    view->libraryPanel()->exportTranscript(selected, TranscriptExportDestination::Markdown);
    TranscriptExportSheet *sheet = view->exportSheets()->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->selection().contentType, QStringLiteral("utterances"));
    EXPECT_EQ(sheet->selection().destination, TranscriptExportDestination::Markdown);
    EXPECT_EQ(sheet->panel()->sectionLabel()->text(), QStringLiteral("Transcript with speakers"));
    EXPECT_TRUE(sheet->panel()->destinationButton(TranscriptExportDestination::Markdown)->isChecked());

    // A new selection takes the sheet's place and stays selected.
    ExportSelection other = sheet->selection();
    other.destination = TranscriptExportDestination::Pdf;
    state().setExportSelection(other);
    ASSERT_NE(view->exportSheets()->sheet(), nullptr);
    EXPECT_EQ(view->exportSheets()->sheet()->selection(), other);
    EXPECT_EQ(state().exportSelection(), other);

    view->exportSheets()->sheet()->reject();
    EXPECT_EQ(state().exportSelection(), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return view->exportSheets()->sheet() == nullptr; }));
}

} // namespace
