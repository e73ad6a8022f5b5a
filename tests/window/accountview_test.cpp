#include "window/accountview.h"

#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/renametextsheet.h"
#include "transcripts/librarypanel/transcriptdetailssheet.h"
#include "transcripts/librarypanel/transcriptfeedbacksheet.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/readerpane/readeraudiobar.h"
#include "transcripts/readerpane/readercontentactions.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "standin/gate.h"
#include "ui/navigation/workspacecommands.h"
#include "ui/navigation/workspaceshellstate.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptreadercolumn.h"
#include "windowfixture.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTest>
#include <QLabel>
#include <algorithm>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

class AccountViewTest : public AccountViewFixture {};

TEST_F(AccountViewTest, MakesItsModelsAndLoadsOnlyWhenFirstShown)
{
    // Gives a view that was never shown time to do something wrong: it must make no controller and
    // send no request.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(view->controller(), nullptr);
    EXPECT_EQ(server.requestCount(), 0);

    showLoaded();
    AccountViewController *controller = view->controller();
    view->hide();
    // Forgets the requests of the first load, so the counts below belong to the second showing
    // alone.
    server.clearRequests();
    view->show();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(view->controller(), controller);
    // Becoming active again may poll the list once; the start-up load does not run again.
    const QStringList sent = paths();
    EXPECT_EQ(sent.count(QStringLiteral("GET /v1/workspaces")), 0) << sent.join(u'\n').toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("GET /v1/user")), 0);
    EXPECT_LE(listRequests(), 1);
    EXPECT_EQ(view->minimumSize(), QSize(720, 520));
}

TEST_F(AccountViewTest, ASecondWindowOnTheSameSettingsStartsWithTheCollectionsFolded)
{
    showLoaded();
    view->libraryPanel()->setCollectionsMenuMinimized(true);
    // The second view has a panel of its own but shares the settings object, and it must come up
    // folded without anyone folding it.
    AccountView second(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
    second.show();
    // The panel does not exist straight after construction, so the test waits for it before asking
    // about its state.
    ASSERT_TRUE(waitUntil([&] { return second.libraryPanel() != nullptr; }));
    EXPECT_TRUE(second.libraryPanel()->isCollectionsMenuMinimized());
}

TEST_F(AccountViewTest, RoutesAskAndCalendarToTheirPlacesAndEverythingElseToTheReader)
{
    showLoaded();
    AccountViewState &state = view->controller()->state();
    using Kind = SidebarSelection::Kind;
    // Pairs each kind of selection with the widget it must lead to. The last row has no selection
    // at all and still expects the reader.
    const struct {
        std::optional<SidebarSelection> selection;
        QWidget *expected;
    } cases[] = {
        {SidebarSelection::ask(), view->askSlot()},
        {SidebarSelection{Kind::Calendar, {}}, view->calendarSlot()},
        {SidebarSelection{Kind::AllTranscripts, {}}, view->readerColumn()},
        {SidebarSelection{Kind::Favourites, {}}, view->readerColumn()},
        {SidebarSelection{Kind::Collection, QStringLiteral("c-1")}, view->readerColumn()},
        {SidebarSelection{Kind::Transcript, QStringLiteral("1")}, view->readerColumn()},
        {std::nullopt, view->readerColumn()},
    };
    // Must come before the loop, which replaces the selection the window opened with.
    EXPECT_EQ(view->routedContent(), view->askSlot()) << "a new window shows Ask";
    for (const auto &entry : cases) {
        // Routing follows the state within this call, so the result is read without waiting. On
        // failure the kind is printed as a number, with -1 for no selection.
        state.setSidebarSelection(entry.selection);
        EXPECT_EQ(view->routedContent(), entry.expected) << (entry.selection ? int(entry.selection->kind) : -1);
    }
}

TEST_F(AccountViewTest, TheReaderIsMadeWhenFirstRoutedToNotForTheFirstScreen)
{
    showLoaded();
    EXPECT_EQ(view->routedContent(), view->askSlot());
    // Searches the children instead of calling readerColumn(), which hands back a reader even
    // while Ask is showing and so could not prove that none was made.
    EXPECT_EQ(view->findChild<TranscriptReaderColumn *>(), nullptr) << "Ask, the first screen, needs no reader";

    view->controller()->state().setSidebarSelection(SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}});
    auto *column = qobject_cast<TranscriptReaderColumn *>(view->routedContent());
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->isVisible());
    // Leaves for Ask and returns through a different selection, to show that the reader is kept
    // while it is out of sight and not built again.
    view->controller()->state().setSidebarSelection(SidebarSelection::ask());
    view->controller()->state().setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Favourites, {}});
    EXPECT_EQ(view->routedContent(), column) << "one reader, kept";
    EXPECT_EQ(view->findChildren<TranscriptReaderColumn *>().size(), 1);
}

TEST_F(AccountViewTest, ATranscriptChosenInTheLibraryShowsInTheReader)
{
    TranscriptListViewModel &list = showLoaded();
    TranscriptReaderColumn *column = view->readerColumn();
    ASSERT_NE(column, nullptr);

    // The reader is routed to at once, while the detail is still to come from the server; hence
    // the wait after the next check.
    view->libraryPanel()->selectTranscript(list.transcripts().first());
    EXPECT_EQ(view->routedContent(), column);
    ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
    EXPECT_EQ(list.selectedTranscriptId(), list.transcripts().first().recordId);
    // The reader turns to speaker rows once the window has taken the detail in.
    const auto showsSpeakerRows = [&] {
        // The cast gives null while the pane shows some other kind of view, so the condition
        // simply stays false until the speaker rows are in with the same utterances as the loaded
        // detail.
        auto *document = qobject_cast<TranscriptRowDocumentView *>(column->pane()->contentView());
        return document && document->utterances() == list.selectedTranscriptDetail()->utterances();
    };
    EXPECT_TRUE(waitUntil(showsSpeakerRows));
    EXPECT_TRUE(column->composer()->canChat());
    // The stand-in's audio was never downloaded: no audio bar.
    EXPECT_FALSE(column->showsAudioBar());
    EXPECT_TRUE(column->audioBar()->isHidden());
}

TEST_F(AccountViewTest, FindAndTheTranscriptMenuFollowTheShownTranscript)
{
    WorkspaceCommands commands;
    view->setCommands(&commands);
    TranscriptListViewModel &list = showLoaded();
    // The window has to be active, with pending events handled, before the state of the commands
    // is read.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(commands.searchAction()->isEnabled());
    EXPECT_FALSE(commands.findAction()->isEnabled()) << "nothing shown";
    // The menu fills itself when it is about to open. No menu is opened here, so the signal is
    // sent by hand, and again later after the selection has changed.
    Q_EMIT commands.transcriptMenu()->aboutToShow();
    const auto enabledActions = [&] {
        const QList<QAction *> actions = commands.transcriptMenu()->actions();
        return std::count_if(actions.cbegin(), actions.cend(), [](const QAction *action) { return action->isEnabled(); });
    };
    ASSERT_EQ(commands.transcriptMenu()->actions().size(), 1) << "one entry that says nothing is selected";
    EXPECT_EQ(enabledActions(), 0);

    // The detail is held: find waits for it.
    const auto gate = holdNextDetail();
    view->libraryPanel()->selectTranscript(list.transcripts().first());
    ASSERT_TRUE(gate->waitUntilHeld(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.isDetailLoading());
    EXPECT_FALSE(commands.findAction()->isEnabled()) << "still loading";
    gate->release();
    // Find becomes available only after the detail has arrived, so it cannot be opened on a
    // transcript that is still empty.
    ASSERT_TRUE(waitUntil([&] { return commands.findAction()->isEnabled(); }));
    EXPECT_TRUE(view->controller()->hasLoadedDetail());
    Q_EMIT commands.transcriptMenu()->aboutToShow();
    EXPECT_GT(enabledActions(), 1) << "the row's actions";

    commands.findAction()->trigger();
    EXPECT_TRUE(view->controller()->state().isFindPresented());
}

TEST_F(AccountViewTest, RenameAndDetailsComeUpAsSheetsThatClearTheirItemWhenClosed)
{
    TranscriptListViewModel &list = showLoaded();
    AccountViewState &state = view->controller()->state();
    const TranscriptSummary first = list.transcripts().first();

    view->libraryPanel()->rename(first);
    auto *rename = view->findChild<RenameTextSheet *>();
    ASSERT_NE(rename, nullptr);
    EXPECT_TRUE(rename->isVisible());
    EXPECT_EQ(rename->windowModality(), Qt::WindowModal);
    EXPECT_EQ(state.renamingTranscript(), first);
    // A QPointer turns null when its object is destroyed, which lets the test wait for the real
    // end of the sheet without touching a dead pointer.
    QPointer<RenameTextSheet> renameAlive(rename);
    rename->cancel();
    ASSERT_TRUE(waitUntil([&] { return renameAlive.isNull(); }));
    EXPECT_FALSE(state.renamingTranscript().has_value());

    view->libraryPanel()->showDetails(first);
    QPointer<TranscriptDetailsSheet> details(view->findChild<TranscriptDetailsSheet *>());
    ASSERT_FALSE(details.isNull());
    EXPECT_TRUE(details->isVisible());
    ASSERT_TRUE(state.transcriptDetailsDraft().has_value());
    EXPECT_EQ(state.transcriptDetailsDraft()->id(), first.recordId);
    // Here the test waits for the draft to clear and not for the sheet to be destroyed, since the
    // state is what decides whether details are being shown.
    details->reject();
    ASSERT_TRUE(waitUntil([&] { return !state.transcriptDetailsDraft().has_value(); }));
}

TEST_F(AccountViewTest, DislikeAsksWhatCouldBeBetterAndSendsTheRatingWithTheText)
{
    TranscriptListViewModel &list = showLoaded();
    // The answer for ratings is set up before anything is sent, so that the submit further down
    // succeeds and leads to the thank-you toast.
    server.on("POST", "/v1/rate", standin::Reply::json(200, nlohmann::json::object()));
    view->libraryPanel()->selectTranscript(list.transcripts().first());
    ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
    ReaderContentActions *actions = view->readerColumn()->pane()->contentActions();
    // A click on a disabled button does nothing, so the test waits until the button is both
    // visible and enabled.
    ASSERT_TRUE(waitUntil([&] { return actions->dislikeButton()->isVisible() && actions->dislikeButton()->isEnabled(); }));
    // The rating is about what the reader shows once the transcript's utterances are in.
    ASSERT_TRUE(waitUntil([&] {
        const auto target = view->controller()->readerState().selectedContentTarget();
        return target && target->type == QStringLiteral("utterances");
    }));

    actions->dislikeButton()->click();
    TranscriptFeedbackSheet *sheet = nullptr;
    // The sheet is looked for from the top-level window, and the pointer is set inside the
    // condition, so it is valid as soon as the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (sheet = view->window()->findChild<TranscriptFeedbackSheet *>()) != nullptr; }));
    ASSERT_TRUE(view->controller()->state().transcriptFeedbackDraft().has_value());
    EXPECT_EQ(view->controller()->state().transcriptFeedbackDraft()->type, QStringLiteral("utterances"));
    EXPECT_EQ(sheet->subtitleLabel()->text(), QStringLiteral("Share feedback about these utterances."));
    // The spaces at both ends are there on purpose: the text sent to the server must arrive
    // without them.
    sheet->textEdit()->setPlainText(QStringLiteral("  The speakers are mixed up.  "));
    sheet->submit();
    ASSERT_TRUE(waitUntil([&] { return !server.requests("POST", "/v1/rate").isEmpty(); }));
    const nlohmann::json body = server.requests("POST", "/v1/rate").first().jsonBody();
    // value() falls back to an empty string when the key is absent, so a missing field fails the
    // comparison instead of throwing.
    EXPECT_EQ(body.value("rate", ""), "dislike");
    EXPECT_EQ(body.value("feedback", ""), "The speakers are mixed up.");
    ASSERT_TRUE(waitUntil([&] { return view->controller()->toasts().toast().has_value(); }));
    EXPECT_EQ(view->controller()->toasts().toast()->message, QStringLiteral("Thanks for the feedback."));
    EXPECT_TRUE(waitUntil([&] { return !view->controller()->state().transcriptFeedbackDraft().has_value(); }))
        << "closing the sheet clears the draft";
}

} // namespace
