// The Ask screen in the signed-in window: a new screen and model each time Ask is chosen, its
// library button showing all transcripts, its record button handed on, and its citations opening
// the reader.

#include "window/askscreenslot.h"

#include "ask/engine/askquendelmodel.h"
#include "ask/screen/asknavigationbar.h"
#include "ask/screen/asksourceaudioplayer.h"
#include "ask/screen/asksourceview.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptreadercolumn.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include "platform/playback/audioplayer.h"
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

/// The first citation of an answer, pointing into transcript "t-1" of `workspace`.
ask::AskCitation citationOfTranscriptOne(const QString &workspace, qint64 startMs)
{
    ask::AskCitation citation;
    citation.number = 1;
    citation.transcriptUuid = QStringLiteral("t-1");
    citation.workspaceUuid = workspace;
    citation.startMs = startMs;
    return citation;
}

// Each test gets a shown window on its Ask screen with the transcript list loaded. The
// collaborators come from WindowFixture and have to outlive `view`.
class AskScreenSlotTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Both replies are registered before the view exists, because a new window opens on Ask
        // and its model asks for the bootstrap without any click.
        server.on("GET", "/v1/ask/bootstrap", standin::Reply::json(200, {{"available", true}, {"transcript_count", 2}}));
        server.on("GET", "/v1/ask/conversations", standin::Reply::json(200, {{"items", nlohmann::json::array()}}));
        view = std::make_unique<AccountView>(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
        view->resize(1200, 800);
        view->show();
        // The request count is checked as well as the loading flag, since a list that has not
        // begun to load may also report that it is not loading.
        EXPECT_TRUE(waitUntil([&] { return listRequests() > 0 && !view->controller()->transcriptsModel().isLoading(); }));
    }

    void TearDown() override
    {
        // Dropping the view here instead of in the member's destructor leaves the event loop 20 ms
        // to finish what the view left queued, while the server and store are still there.
        view.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    // A running total for the test, not a count per screen: 1 once the first model has asked, 2
    // once its successor has.
    int bootstraps() const { return int(server.requests("GET", "/v1/ask/bootstrap").size()); }
    AccountViewState &state() { return view->controller()->state(); }

    std::unique_ptr<AccountView> view;
};

TEST_F(AskScreenSlotTest, LeavingAskAndComingBackMakesANewScreenAndModel)
{
    ASSERT_NE(view->askScreen(), nullptr) << "a new window shows Ask";
    EXPECT_EQ(view->routedContent(), view->askSlot());
    ASSERT_TRUE(waitUntil([&] { return bootstraps() == 1; }));
    // A QPointer turns null when its object is destroyed, so these two can watch the deletion
    // without owning anything; plain pointers would dangle.
    QPointer<AskQuendelView> first = view->askScreen();
    QPointer<ask::AskQuendelModel> firstModel = &first->model();

    state().setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Favourites, {}});
    // No events run between the selection and this check: the slot lets go of its screen inside
    // the setter, and only the destruction comes later.
    EXPECT_EQ(view->askScreen(), nullptr);
    EXPECT_EQ(view->routedContent(), view->readerColumn());
    // The screen goes when control returns to the event loop (deferred deletion).
    ASSERT_TRUE(waitUntil([&] {
        // Qt holds a deferred delete back until control returns to an event loop of the right
        // level, which a test body polling for events may not provide, so the delete events are
        // sent by hand; a null receiver means those of every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull() && firstModel.isNull();
    })) << "leaving Ask discards both";

    state().setSidebarSelection(SidebarSelection::ask());
    ASSERT_NE(view->askScreen(), nullptr);
    EXPECT_TRUE(view->askScreen()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return bootstraps() == 2; })) << "the new model starts from the bootstrap";
    EXPECT_TRUE(view->askScreen()->model().messages().isEmpty());
}

TEST_F(AskScreenSlotTest, TheLibraryButtonShowsAllTranscriptsAndTheRecordButtonIsHandedOn)
{
    QSignalSpy records(view.get(), &AccountView::askRecordRequested);
    AskQuendelView *screen = view->askScreen();
    ASSERT_NE(screen, nullptr);
    screen->navigationBar()->recordButton()->click();
    EXPECT_EQ(records.count(), 1);

    // The button clicked sits in the screen that its click dismisses, so `screen` is not used
    // again after this line.
    screen->navigationBar()->libraryButton()->click();
    EXPECT_EQ(state().sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}}));
    EXPECT_EQ(view->routedContent(), view->readerColumn());
    EXPECT_EQ(view->askScreen(), nullptr);
    processEventsFor(std::chrono::milliseconds(20));
}

TEST_F(AskScreenSlotTest, ACitationOfTheSelectedWorkspaceOpensInTheReaderAndOneOfNoListedWorkspaceShowsItsSource)
{
    server.on("GET", "/v1/ask/sources/{id}", standin::Reply::json(200, {{"title", "T"}, {"items", nlohmann::json::array()}}));
    AskQuendelView *screen = view->askScreen();
    const ask::AskCitation elsewhere = citationOfTranscriptOne(QStringLiteral("unlisted"), 0);
    screen->openCitation(elsewhere);
    EXPECT_NE(screen->sourceSheet(), nullptr) << "a transcript that cannot open shows its source";
    EXPECT_EQ(view->routedContent(), view->askSlot());

    ask::AskCitation here = elsewhere;
    here.number = 2;
    here.workspaceUuid = QStringLiteral("p-1");
    screen->openCitation(here);
    EXPECT_EQ(view->routedContent(), view->readerColumn());
    EXPECT_EQ(view->controller()->transcriptsModel().selectedTranscriptId(), QStringLiteral("t-1"));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(view->askScreen(), nullptr);
}

TEST_F(AskScreenSlotTest, ACitedSourceFetchesItsAudioWithTheUsersTokenIntoAPrivateCopy)
{
    serveRealAudio(8);
    const QByteArray audioPath = "/audio/f-1.ogg";
    server.on("GET", "/v1/ask/sources/{id}",
              standin::Reply::json(200, {{"title", "Weekly sync"},
                                         {"items", nlohmann::json::array({{{"text", "Dana: ship on Friday."}}})},
                                         {"audio_url", server.baseUrl().resolved(QUrl(QString::fromUtf8(audioPath))).toString().toStdString()}}));
    AskQuendelView *screen = view->askScreen();
    screen->openCitation(citationOfTranscriptOne(QStringLiteral("unlisted"), 6000));
    AskSourceView *sheet = screen->sourceSheet();
    ASSERT_NE(sheet, nullptr);
    // Waiting for either outcome lets a playback failure end the wait at once and show its text in
    // the next assertion, instead of using up the 20 seconds.
    ASSERT_TRUE(waitUntil([&] { return sheet->findChild<AskSourceAudioPlayer *>() || !sheet->playerFailure().isEmpty(); },
                          std::chrono::seconds(20)));
    ASSERT_EQ(sheet->playerFailure(), QString());
    const auto audioRequests = server.requests("GET", audioPath);
    ASSERT_FALSE(audioRequests.isEmpty());
    for (const auto &request : audioRequests)
        EXPECT_EQ(request.header("Authorization"), "Bearer " + tokens.currentToken().toUtf8());

    AudioPlayer *player = sheet->player();
    ASSERT_NE(player, nullptr);
    // The tolerance accepts 5750 to 6250 ms, as a seek need not land on the exact millisecond.
    EXPECT_NEAR(double(player->position()), 6000.0, 250.0) << "the player stands at the cited passage";

    // toLocalFile gives an empty string for an address that is not a file, so streaming from the
    // server would fail the next check.
    const QString copy = player->source().toLocalFile();
    ASSERT_FALSE(copy.isEmpty()) << "the player plays a downloaded copy";
    // Only the group and other read and write bits survive the mask; the owner's bits are not
    // compared.
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions()) << "the copy is the user's alone";
    // The path was saved beforehand, and no events run before the check, so reject itself has to
    // remove the file.
    sheet->reject();
    EXPECT_FALSE(QFileInfo::exists(copy)) << "closing the sheet removes the copy";
    processEventsFor(std::chrono::milliseconds(20));
}

} // namespace
