// The window's reactions that wait for later work: a playback position for audio not yet known,
// the jump to a row's moment, the list's polling rate and the export offered again after a restart.

#include "window/accountviewcontroller.h"

#include "export/exportselection.h"
#include "export/exportstoragekeys.h"
#include "standin/gate.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "windowfixture.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

// Upper limit for waits on the media player, which loads, seeks and plays in real time, unlike the
// polling, whose clock the tests advance by hand.
constexpr std::chrono::seconds mediaTimeout{20};

// Starts nothing by itself: each test first arranges the server's replies and the window's
// activity, because start() already sends requests that depend on them.
class WindowReactionsTest : public AccountViewControllerFixture {
protected:
    /// Starts the window and opens `index`'s transcript until its detail and audio availability are in.
    TranscriptListViewModel &openTranscript(int index = 0)
    {
        await(controller->start());
        TranscriptListViewModel &list = controller->transcriptsModel();
        list.selectTranscript(list.transcripts().at(index), false);
        // The availability is an optional, so comparing with true demands an answer that is also
        // yes; a check still under way does not count. EXPECT is used because ASSERT needs a
        // function that returns void.
        EXPECT_TRUE(waitUntil([&] {
            return controller->hasLoadedDetail() && list.isSelectedTranscriptAudioAvailable() == true;
        }));
        // Lets reactions queued by the arriving detail run before the test goes on.
        processEventsFor(std::chrono::milliseconds(20));
        return list;
    }

    TranscriptAudioPlayerViewModel &player() { return controller->audioPlayerModel(); }
    // A media seek need not land exactly, so half a second either way is accepted: for 95.5, a
    // position between 95.0 and 96.0.
    bool playerStandsAt(double seconds)
    {
        return std::abs(player().position() - seconds) < 0.5;
    }

};

TEST_F(WindowReactionsTest, APendingPositionWaitsForTheAudiosDurationThenSeeksWithoutPlaying)
{
    // Set before the transcript is opened, since opening it asks whether audio is available. At
    // 120 seconds the file is long enough for the position 95.5 to lie inside it.
    serveRealAudio(120);
    TranscriptListViewModel &list = openTranscript();
    AccountViewState &state = controller->state();
    const QString uuid = list.selectedTranscriptDetail()->uuid;
    // The position is stored with the transcript's uuid, which ties it to this transcript's audio.
    state.setPendingSourcePlayback(PendingSourcePlayback{uuid, 95.5});

    // No audio on disk yet: duration 0, the position stays pending.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(player().duration(), 0.0);
    EXPECT_TRUE(state.pendingSourcePlayback().has_value());

    ASSERT_TRUE(await(list.downloadSelectedTranscriptAudio()));
    // A loose bound, as the reported length may differ slightly from 120; what counts is that the
    // length is known and lies beyond 95.5.
    ASSERT_TRUE(waitUntil([&] { return player().duration() > 100; }, mediaTimeout));
    ASSERT_TRUE(waitUntil([&] { return playerStandsAt(95.5); }, mediaTimeout)) << player().position();
    EXPECT_FALSE(state.pendingSourcePlayback().has_value()) << "consumed once";
    // Playback that was started by the seek gets time to show before the check.
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(player().isPlaying()) << "it was not playing before";
}

TEST_F(WindowReactionsTest, JumpingSeeksToTheRowsMomentClampedAndPlaysOnOnlyWhenItWasPlaying)
{
    serveRealAudio(60);
    TranscriptListViewModel &list = openTranscript();
    ASSERT_TRUE(await(list.downloadSelectedTranscriptAudio()));
    // The jumps must find the length known: without it a position would be left pending, and the
    // end could not be used as a limit.
    ASSERT_TRUE(waitUntil([&] { return player().duration() > 59; }, mediaTimeout));

    // The cases run in order on one player, each starting where the last one stopped: paused at
    // 12, playing from 30.5, then paused again and sent to the end. 95'500 ms is 95.5 s, beyond
    // the 60 s file, so 60 is expected.
    const struct {
        qint64 startMs;
        bool playing;
        double expected;
    } cases[] = {
        {12'000, false, 12.0},
        {30'500, true, 30.5},
        {95'500, false, 60.0}, // past the end: the end
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.startMs);
        // togglePlayback() flips the state, so it is called only when the state differs from the
        // one wanted, as in the third case, which follows a playing one.
        if (entry.playing != player().isPlaying())
            player().togglePlayback();
        ASSERT_TRUE(waitUntil([&] { return player().isPlaying() == entry.playing; }, mediaTimeout));
        controller->jumpToPlayback(entry.startMs);
        // A wider tolerance than playerStandsAt(), because in the playing case the position moves
        // on while it is being polled.
        ASSERT_TRUE(waitUntil([&] { return std::abs(player().position() - entry.expected) < 1.0; }, mediaTimeout))
            << player().position();
        // With the length known the seek is made directly, and nothing is left waiting.
        EXPECT_FALSE(controller->state().pendingSourcePlayback().has_value());
        processEventsFor(std::chrono::milliseconds(200));
        EXPECT_EQ(player().isPlaying(), entry.playing);
    }
}

TEST_F(WindowReactionsTest, JumpingWithoutAudioOnDiskDownloadsItFirstThenSeeks)
{
    serveRealAudio(120);
    openTranscript();
    // Forgets the requests made while opening, so the download found below must come from the
    // jump.
    server.clearRequests();
    controller->jumpToPlayback(-1);
    EXPECT_FALSE(controller->state().pendingSourcePlayback().has_value()) << "a negative time is no moment";

    controller->jumpToPlayback(90'500);
    // Checked without waiting: the position is kept within the call itself, before the download
    // has brought anything.
    ASSERT_TRUE(controller->state().pendingSourcePlayback().has_value());
    // 90'500 ms divided by 1000; 90.5 has an exact binary form, so comparing for equality is
    // sound.
    EXPECT_EQ(controller->state().pendingSourcePlayback()->seconds, 90.5);
    ASSERT_TRUE(waitUntil([&] { return playerStandsAt(90.5); }, mediaTimeout)) << player().position();
    EXPECT_FALSE(server.requests("GET", "/audio/{file}").isEmpty());
    EXPECT_TRUE(controller->hasLocalAudioFile());
}

TEST_F(WindowReactionsTest, WithoutAudioTheJumpDoesNothing)
{
    // No body: a HEAD answer carries none.
    server.on("HEAD", "/audio/{file}", Reply::text(404, QByteArray()));
    // Opens the transcript by hand because openTranscript() waits for available audio, and here
    // the answer is no.
    await(controller->start());
    TranscriptListViewModel &list = controller->transcriptsModel();
    list.selectTranscript(list.transcripts().first(), false);
    // has_value() waits for the answer, whichever it is. Jumping before it is known would test
    // another case.
    ASSERT_TRUE(waitUntil([&] {
        return controller->hasLoadedDetail() && list.isSelectedTranscriptAudioAvailable().has_value();
    }));
    ASSERT_EQ(list.isSelectedTranscriptAudioAvailable(), false);
    server.clearRequests();

    controller->jumpToPlayback(5'000);
    // An unwanted download gets time to reach the server before its absence is checked.
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(controller->state().pendingSourcePlayback().has_value());
    EXPECT_TRUE(server.requests("GET", "/audio/{file}").isEmpty());
}

TEST_F(WindowReactionsTest, SelectingAnotherTranscriptDuringTheDownloadDropsTheJump)
{
    serveRealAudio(60);
    TranscriptListViewModel &list = openTranscript(0);
    const auto gate = std::make_shared<Gate>();
    // Installed after the transcript is open, and for one request: the download started by the
    // jump is the one held back.
    server.once("GET", "/audio/{file}",
                [this, gate](const RecordedRequest &request) { return library->audioReply(request).heldBy(gate); });

    controller->jumpToPlayback(30'000);
    // Without this wait the selection could change before the download had begun.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    list.selectTranscript(list.transcripts().at(1), false);
    ASSERT_TRUE(waitUntil([&] { return list.selectedTranscriptId() == list.transcripts().at(1).recordId; }));
    // The window takes up the new selection before the old audio arrives, so the answer is truly a
    // late one.
    processEventsFor(std::chrono::milliseconds(50));
    gate->release();
    // Absence proves something only after the released answer has had time to be handled.
    processEventsFor(std::chrono::milliseconds(500));

    EXPECT_FALSE(controller->state().pendingSourcePlayback().has_value());
    EXPECT_FALSE(player().loadedURL().has_value()) << "the other transcript's audio is not on disk";
    EXPECT_FALSE(list.selectedTranscriptLocalAudioURL().has_value());
}

TEST_F(WindowReactionsTest, ActivatingTheWindowPollsAtOnceAndThenEveryTenSeconds)
{
    // Set before the start, so the first wait between polls is already the slow one.
    controller->setWindowActive(false);
    await(controller->start());
    // The polling must be asleep on the test clock before that clock moves, so that the ten
    // seconds count against its wait.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() > 0; }));
    server.clearRequests();

    clock.advance(std::chrono::seconds(10));
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(listRequests(), 0) << "inactive: every 60 s";

    controller->setWindowActive(true);
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; })) << "becoming active polls at once";
    // Waits for the polling to sleep again after the immediate poll; the next ten seconds then
    // complete the shorter interval.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() > 0; }));
    clock.advance(std::chrono::seconds(10));
    // One request from becoming active and one after ten seconds make two.
    EXPECT_TRUE(waitUntil([&] { return listRequests() == 2; }));
}

TEST_F(WindowReactionsTest, AWorkspaceChangeBeforeTheStartUpLoadFinishedChangesNothing)
{
    // Fills the store beforehand, so there is a second workspace to pick while the controller's
    // own refresh is held.
    await(store->refresh(false));
    ASSERT_EQ(store->workspaces().size(), 2);
    // The start-up refresh is held while the user picks another workspace.
    const auto gate = std::make_shared<Gate>();
    server.once("GET", "/v1/workspaces",
                Reply::json(200, {{"workspaces",
                                   nlohmann::json::array({{{"uuid", "p-1"}, {"type", "personal"}, {"name", "Mine"}},
                                                          {{"uuid", "team-1"}, {"type", "organization"}, {"name", "Team"}}})}})
                    .heldBy(gate));
    // Not awaited here: the start cannot finish until the gate is released, and waiting for it
    // would block the test.
    auto starting = controller->start();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    AccountViewState &state = controller->state();
    // The open find bar and the sidebar choice act as markers: a workspace reset would clear them.
    state.setFindPresented(true);
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Favourites, {}});

    const qint64 before = store->contextVersion();
    store->select(store->workspaces().last());
    ASSERT_NE(store->contextVersion(), before);
    processEventsFor(std::chrono::milliseconds(100));
    gate->release();
    await(std::move(starting));
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(state.didLoad());
    EXPECT_TRUE(state.isFindPresented()) << "no reset ran";
    EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Favourites, {}}));
    EXPECT_EQ(listRequests(), 1) << "only the start-up load";
}

TEST_F(WindowReactionsTest, BecomingActiveDuringTheStartUpLoadStillLoadsTheLibrary)
{
    const nlohmann::json workspaces = {
        {"workspaces", nlohmann::json::array({{{"uuid", "p-1"}, {"type", "personal"}, {"name", "Mine"}},
                                              {{"uuid", "team-1"}, {"type", "organization"}, {"name", "Team"}}})}};
    // Two gates, so the workspaces can arrive while the first list page is still held back.
    const auto refreshGate = std::make_shared<Gate>();
    const auto listGate = std::make_shared<Gate>();
    server.once("GET", "/v1/workspaces", Reply::json(200, workspaces).heldBy(refreshGate));
    server.once("GET", "/v1/transcript/list/",
                [this, listGate](const RecordedRequest &request) { return library->listReply(request).heldBy(listGate); });
    controller->setWindowActive(false);
    auto starting = controller->start();
    ASSERT_TRUE(refreshGate->waitUntilHeld(1));

    // The window becomes active while the start-up refresh is out, and the workspace it picks
    // arrives after any page asked for meanwhile.
    controller->setWindowActive(true);
    // Becoming active polls at once, so a page may be asked for before the workspace is known. The
    // test does not insist on it and therefore does not wait for the list gate to be held.
    processEventsFor(std::chrono::milliseconds(300));
    // The order makes the case: workspaces first, then the page. A page asked for under the
    // earlier context arrives too late, and the library must still end up filled.
    refreshGate->release();
    processEventsFor(std::chrono::milliseconds(100));
    listGate->release();
    await(std::move(starting));

    TranscriptListViewModel &list = controller->transcriptsModel();
    // Checks the final state, not the number of requests: loading has ended and both transcripts
    // are there, whichever request brought them.
    EXPECT_TRUE(waitUntil([&] { return !list.isLoading() && list.transcripts().size() == 2; }));
}

class ExportResumeTest : public WindowReactionsTest {
protected:
    void SetUp() override
    {
        WindowReactionsTest::SetUp();
        // The start loads the workspaces, from which saveSelection() forms its key.
        await(controller->start());
        // Lets the start-up's remaining reactions run, so the user requests counted later belong
        // to the test.
        processEventsFor(std::chrono::milliseconds(50));
        selection.transcriptUUID = QStringLiteral("t-1");
        selection.title = QStringLiteral("Title 1");
        selection.contentType = QStringLiteral("summary");
        selection.language = QStringLiteral("default");
        selection.destination = TranscriptExportDestination::Pdf;
    }

    /// Keeps `selection` for the signed-in user in the selected workspace.
    void saveSelection()
    {
        // Without an organization workspace the key uses "personal"; with "team-1" selected it is
        // made from "u-1" and "team-1". User and workspace must match what the controller looks
        // up, or the selection is not found.
        const std::optional<QString> organization = store->organizationWorkspaceUUID();
        settings->setValue(exportResumeKey(QStringLiteral("u-1"), organization.value_or(QStringLiteral("personal"))),
                           selection.toLocalJson());
    }

    // Counts since the server's record was last cleared, so tests compare it with a number taken
    // beforehand.
    int userRequests() const { return int(server.requests("GET", "/v1/user").size()); }

    ExportSelection selection;
};

TEST_F(ExportResumeTest, TheSavedSelectionComesBackOnceTheUserIsKnown)
{
    saveSelection();
    const int before = userRequests();
    // The key contains the user's uuid, so the controller has to ask the server for the user
    // before it can look anything up.
    controller->resumeExportsFrom(*settings);
    ASSERT_TRUE(waitUntil([&] { return controller->state().exportSelection().has_value(); }));
    EXPECT_EQ(controller->state().exportSelection(), selection);
    EXPECT_EQ(userRequests(), before + 1);
}

TEST_F(ExportResumeTest, AFailedUserRequestOffersNothing)
{
    saveSelection();
    // on() answers every such request this way, so asking again would not bring the user either.
    server.on("GET", "/v1/user", Reply::json(500, {{"detail", "down"}}));
    const int before = userRequests();
    controller->resumeExportsFrom(*settings);
    ASSERT_TRUE(waitUntil([&] { return userRequests() == before + 1; }));
    // The wait above shows that the request went out; this one leaves time for the failure to be
    // handled.
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(controller->state().exportSelection().has_value());
}

TEST_F(ExportResumeTest, AnAnswerForAnEarlierWorkspaceOffersNothing)
{
    saveSelection();
    const auto gate = std::make_shared<Gate>();
    // The held answer names the same user under whom the selection was saved, so the changed
    // workspace is the one reason to offer nothing.
    server.once("GET", "/v1/user",
                Reply::json(200, {{"email", "ada@example.invalid"}, {"uuid", "u-1"}}).heldBy(gate));
    const int before = userRequests();
    controller->resumeExportsFrom(*settings);
    ASSERT_TRUE(gate->waitUntilHeld(1));

    // Another workspace: its own check runs and finds nothing saved there.
    const QString previous = store->selectedWorkspace()->uuid;
    for (const QuendelWorkspace &workspace : store->workspaces())
        if (workspace.uuid != previous) {
            // One switch is enough; a further one would start another user request and upset the
            // count below.
            store->select(workspace);
            break;
        }
    ASSERT_NE(store->selectedWorkspace()->uuid, previous);
    // The held request and the new workspace's own check make two. The second is not held, as
    // once() covers a single request.
    ASSERT_TRUE(waitUntil([&] { return userRequests() == before + 2; }));
    gate->release();
    processEventsFor(std::chrono::milliseconds(400));
    EXPECT_FALSE(controller->state().exportSelection().has_value());
}

} // namespace
