// From an Ask answer to the reader, on a real X server against the stand-in's demo: a question is
// answered with citation pills; clicking a pill opens the cited transcript in the reader at the
// cited passage, which flashes, and its audio, once downloaded, stands at the cited time. Each step
// is photographed into QUENDEL_SCREENSHOT_DIR.

#include "../recording/hud/hudtestsupport.h"
#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "ask/engine/askquendelmodel.h"
#include "ask/screen/askmessagerow.h"
#include "ask/screen/askquendelview.h"
#include "markdown/transcriptmarkdownview.h"
#include "session/workspacestore.h"
#include "standin/demolibrary.h"
#include "standin/demoroutes.h"
#include "standin/standinserver.h"
#include "screenshotfolder.h"
#include "standinsignin.h"
#include "testsupport.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "ui/navigation/workspaceshellstate.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "window/accountview.h"
#include "window/accountwindowtoolbar.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptreadercolumn.h"

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

// Saves a picture of the widget under the step's name. It first runs the event loop for 100 ms so
// that pending layout and painting are done, which also means that widgets may be rebuilt during
// the call. A failed save is reported but does not stop the test.
void photograph(QWidget &widget, const char *step)
{
    test::processEventsFor(std::chrono::milliseconds(100));
    const QString path = screenshotFolder() + QStringLiteral("/ask-e2e-%1.png").arg(QString::fromUtf8(step));
    EXPECT_TRUE(widget.grab().toImage().save(path)) << path.toStdString();
}

// Follows one conversation through its two pills: the first leads to a transcript in the selected
// workspace and its audio, the second to one in another workspace. The later steps need the
// earlier ones, which is why the conditions in between are mostly assertions that end the test.
TEST(AskToReader, APillOpensTheCitedPassageInTheReaderWithTheAudioAtItsTime)
{
    // Fails at once on another platform plugin, such as offscreen, instead of at some later step
    // that needs a real window.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    standin::installDemoRoutes(server);
    standin::installDemoLibrary(server);
    FakeTokenProvider tokens;
    tokens.issuedToken = signInAtStandin(server);
    APIClient client(tokens, server.serviceHosts());
    QTemporaryDir directory;
    // Settings go to a file in a temporary directory, so each run starts fresh and leaves the
    // user's own settings alone. The directory is declared first and thus outlives them.
    QSettings settings(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    WorkspaceStore store(client, settings);
    // Client and store need each other: the store is built with the client, so the client can
    // learn its workspace context only afterwards.
    client.setWorkspaceContext(&store);

    AccountView view(tokens, client, store, server.serviceHosts(), settings, [] {});
    HUDModels models;
    const auto recording = models.makeViewModel();
    view.setRecordingModel(recording.get());
    view.resize(1280, 860);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The controller is tested for null first, since it need not exist yet when the wait begins.
    ASSERT_TRUE(waitUntil([&] { return view.controller() && view.controller()->state().didLoad(); }, std::chrono::seconds(15)));
    AskQuendelView *ask = view.askScreen();
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(waitUntil([&] { return ask->model().transcriptCount().has_value(); }, std::chrono::seconds(15)));
    photograph(view, "1-home");

    // The question, answered with pills.
    ask->setDraft(QStringLiteral("What did customers say about onboarding?"));
    ask->submitDraft();
    ASSERT_TRUE(waitUntil(
        [&] {
            // Being idle is not enough. There must be two messages, the question and its answer,
            // and the answer must have its citations and the mark [2], because the second pill is
            // needed at the end.
            const QList<ask::AskMessage> &messages = ask->model().messages();
            return !ask->model().isBusy() && messages.size() == 2 && messages.last().citations
                && messages.last().text.contains(QStringLiteral("[2]"));
        },
        std::chrono::seconds(20)));
    AskMessageRow *answer = ask->messageRows().last();
    TranscriptMarkdownView *text = nullptr;
    // Looks the text up again on each call and stores it in the outer variable, so that after a
    // successful wait the pointer is current. The rectangle is checked as well, because the click
    // further down needs a place to land.
    const auto pillShown = [&] {
        text = answer->findChild<TranscriptMarkdownView *>();
        return text && text->pillCount() > 0 && text->pillRect(0).isValid();
    };
    ASSERT_TRUE(waitUntil(pillShown)) << "the paced reveal shows the first pill";
    photograph(view, "2-answer");
    // The conversation's refresh after the answer may rebuild the answer's text while the
    // screenshot is taken: find it again.
    ASSERT_TRUE(waitUntil(pillShown));

    // The first pill cites demo transcript 51 at 2.5 s, in the selected workspace.
    const ask::AskCitation cited = answer->message().citations->first();
    // The first citation lies in the current workspace, so this click opens the transcript without
    // a switch.
    ASSERT_EQ(cited.workspaceUuid, store.selectedWorkspaceID());
    // The rectangle is in the text widget's own coordinates, as mouseClick() expects, and its
    // centre is rounded to a whole pixel.
    QTest::mouseClick(text, Qt::LeftButton, {}, text->pillRect(0).center().toPoint());
    AccountViewController &controller = *view.controller();
    TranscriptListViewModel &list = controller.transcriptsModel();
    ASSERT_TRUE(waitUntil([&] { return view.routedContent() == view.readerColumn(); }));
    EXPECT_FALSE(controller.shellState().isAskSelected()) << "the sidebar no longer marks Ask";
    LibraryPanelModel &items = view.libraryPanel()->model();
    const QModelIndex askRow = items.index(items.rowOf(LibraryPanelItemKind::AskEntry));
    EXPECT_FALSE(items.data(askRow, LibraryPanelModel::SelectedRole).toBool()) << "nor does the library panel";
    ASSERT_TRUE(waitUntil(
        [&] { return list.selectedTranscriptDetail() && list.selectedTranscriptDetail()->uuid == cited.transcriptUuid; },
        std::chrono::seconds(10)));
    ASSERT_TRUE(waitUntil([&] { return controller.state().passageNavigation().has_value(); }));
    // An index counts from 0, so this is the transcript's first utterance.
    EXPECT_EQ(controller.state().passageNavigation()->passage.index, 0) << "the utterance holding 2.5 s";
    // The pane may replace its speaker rows while the detail settles; the one showing counts.
    const auto wentToPassage = [&] {
        // More than one document may exist at a time. It has to be visible and to have handled the
        // current navigation's id; an older id would mean that it went to an earlier passage.
        for (TranscriptRowDocumentView *document : view.readerColumn()->findChildren<TranscriptRowDocumentView *>())
            if (document->isVisible() && document->handledNavigation() == controller.state().passageNavigation()->id)
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(wentToPassage)) << "the reader went to the passage and flashes it";
    photograph(view, "3-reader");

    // The audio waits for its download, then stands at the cited time.
    ASSERT_EQ(controller.state().pendingSourcePlayback(), (PendingSourcePlayback{cited.transcriptUuid, 2.5}));
    // The pending position is set by the pill alone; the audio itself has to be fetched by the
    // button, as a user would do it.
    ReaderHeaderControls *controls = view.toolbar()->headerControls();
    ASSERT_TRUE(waitUntil([&] { return controls->canDownloadSelectedAudio(); }, std::chrono::seconds(10)));
    controls->performAudioButtonAction();
    TranscriptAudioPlayerViewModel &player = controller.audioPlayerModel();
    ASSERT_TRUE(waitUntil([&] { return !controller.state().pendingSourcePlayback().has_value(); }, std::chrono::seconds(15)))
        << "the pending position was applied once the audio had a duration";
    // The tolerance of 0.3 s leaves room for playback that has already moved on a little from 2.5
    // s.
    EXPECT_NEAR(player.position(), 2.5, 0.3);
    if (player.isPlaying())
        player.togglePlayback();
    photograph(view, "4-audio");

    // Back on Ask (a new screen), the conversation reopened from the history: the second pill
    // cites a transcript of the team workspace, which the window switches to before opening it.
    const QString conversation = *ask->model().conversationID();
    // Leaving the reader makes a new Ask screen, so the old pointer is replaced below. The
    // conversation's id was copied beforehand for this reason.
    controller.state().setSidebarSelection(SidebarSelection::ask());
    ask = view.askScreen();
    ASSERT_NE(ask, nullptr);
    auto reopening = ask->model().openConversation(conversation);
    await(std::move(reopening));
    // The rows arrive after the conversation is reopened, so an empty list counts as not ready
    // yet. The second pill has index 1, hence the need for more than one.
    ASSERT_TRUE(waitUntil([&] {
        text = ask->messageRows().isEmpty() ? nullptr : ask->messageRows().last()->findChild<TranscriptMarkdownView *>();
        return text && text->pillCount() > 1 && text->pillRect(1).isValid();
    }));
    const ask::AskCitation elsewhere = ask->messageRows().last()->message().citations->at(1);
    // The premise of this last part: with the same workspace on both sides, no switch would be
    // tested.
    ASSERT_NE(elsewhere.workspaceUuid, store.selectedWorkspaceID());
    QTest::mouseClick(text, Qt::LeftButton, {}, text->pillRect(1).center().toPoint());
    // The workspace is waited for before the detail, in the order in which the window has to
    // proceed.
    ASSERT_TRUE(waitUntil([&] { return store.selectedWorkspaceID() == elsewhere.workspaceUuid; }));
    ASSERT_TRUE(waitUntil(
        [&] { return list.selectedTranscriptDetail() && list.selectedTranscriptDetail()->uuid == elsewhere.transcriptUuid; },
        std::chrono::seconds(10)));
    EXPECT_EQ(view.routedContent(), view.readerColumn());
    ASSERT_TRUE(waitUntil([&] { return controller.state().passageNavigation().has_value(); }));
    EXPECT_EQ(controller.state().passageNavigation()->passage.index, 2) << "the utterance starting at 9.1 s";
    // The same check serves again because it reads the navigation's id at each call, and so looks
    // for the new passage, not the first one.
    EXPECT_TRUE(waitUntil(wentToPassage));
    photograph(view, "5-other-workspace");
}

} // namespace
