// The reader column joined to the window's find, bookmarks and passage questions, and the menu
// bar's Find in Transcript and Bookmarks.

#include "window/readerpassagebinding.h"

#include "readertranscriptfixture.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "ui/navigation/workspacecommands.h"
#include "window/accountview.h"
#include "window/passagebookmarkcontroller.h"
#include "window/passagequestion.h"
#include "window/transcriptfind.h"
#include "window/transcriptfindbar.h"
#include "window/transcriptreadercolumn.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

nlohmann::json meeting()
{
    return alternatingUtterances(40, [](int i) { return "Point " + std::to_string(i) + " of the budget"; });
}

class ReaderPassageBindingTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(library->update("t-2", [](nlohmann::json &row) { row["utterances"] = meeting(); }));
        view = std::make_unique<AccountView>(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        view->resize(1100, 700);
    }

    void TearDown() override
    {
        view.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    /// Shows the view with t-2 open in the reader.
    AccountViewController &showTranscript()
    {
        view->setCommands(&commands);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        AccountViewController &controller = *view->controller();
        TranscriptListViewModel &list = controller.transcriptsModel();
        EXPECT_TRUE(waitUntil([&] { return !list.transcripts().isEmpty() && !list.isLoading(); }));
        list.selectTranscript(list.transcripts().first(), false);
        EXPECT_TRUE(waitUntil([&] { return controller.hasLoadedDetail() && document(); }));
        processEventsFor(std::chrono::milliseconds(50));
        return controller;
    }

    TranscriptRowDocumentView *document() const
    {
        return view->readerColumn() ? qobject_cast<TranscriptRowDocumentView *>(view->readerColumn()->pane()->contentView())
                                    : nullptr;
    }

    WorkspaceCommands commands;
    std::unique_ptr<AccountView> view;
};

TEST_F(ReaderPassageBindingTest, TheRowsShowFindBookmarksAndGoToTheNavigatedPassage)
{
    AccountViewController &controller = showTranscript();
    AccountViewState &state = controller.state();
    TranscriptRowDocumentView *rows = document();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->presentation().canAskAI);

    commands.findAction()->trigger();
    processEventsFor(std::chrono::milliseconds(30));
    TranscriptFindBar *bar = view->readerColumn()->findBar();
    ASSERT_TRUE(bar->isVisible());
    QTest::keyClicks(bar->field(), QStringLiteral("point 37"));
    ASSERT_TRUE(waitUntil([&] { return state.findMatches().size() == 1; }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(rows->presentation().query, QStringLiteral("point 37"));
    EXPECT_EQ(rows->handledNavigation(), state.passageNavigation()->id);
    // The reading area scrolled down to utterance 37.
    QScrollArea *area = view->readerColumn()->pane()->scrollArea();
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    const QRectF band = rows->rowBand(37);
    const QPoint top = rows->viewport()->mapTo(area->viewport(), band.topLeft().toPoint());
    EXPECT_GE(top.y() + band.height(), 0);
    EXPECT_LE(top.y(), area->viewport()->height());

    // A row's bookmark button reaches the window's list; only rows near the screen are live.
    area->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(rows->rows().contains(3));
    rows->rows().value(3)->bookmarkButton()->click();
    EXPECT_EQ(state.bookmarks(), (QList<TranscriptBookmark>{{3, 3000, 0, 0}}));
    controller.passageBookmarks().toggleBookmark(5, 2, 4);
    EXPECT_EQ(rows->presentation().bookmarkedIndices, (QSet<qsizetype>{3, 5}));
    Q_EMIT commands.transcriptMenu()->aboutToShow();
    QMenu *bookmarks = commands.transcriptMenu()->findChild<QMenu *>(QStringLiteral("PassageBookmarksMenu"));
    ASSERT_TRUE(bookmarks);
    EXPECT_EQ(bookmarks->actions().size(), 4);
    Q_EMIT commands.transcriptMenu()->aboutToShow();
    EXPECT_EQ(commands.transcriptMenu()->findChildren<QMenu *>(QStringLiteral("PassageBookmarksMenu")).size(), 1)
        << "each showing replaces the submenu";

    controller.find().closeFindBar();
    EXPECT_TRUE(rows->presentation().query.isEmpty()) << "nothing is highlighted once find closes";
}

TEST_F(ReaderPassageBindingTest, APassageQuestionLandsInTheComposer)
{
    AccountViewController &controller = showTranscript();
    TranscriptChatComposer *composer = view->readerColumn()->composer();
    composer->setPrompt(QStringLiteral("Q"));
    controller.passageQuestion().askAboutPassage(QStringLiteral("a\n\nb"));
    EXPECT_EQ(composer->prompt(), QStringLiteral("Q\n\nAbout this passage:\n> a\n> \n> b\n\n"));
}

} // namespace
