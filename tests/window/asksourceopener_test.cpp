// Opening the transcripts that Ask answers cite: in the selected workspace at once, in another of
// the user's workspaces after switching to it, never in an unlisted one or while a recording holds
// the workspace; and the reader sent to the cited passage once, when its transcript's detail shows.

#include "window/asksourceopener.h"

#include "api/apierror.h"
#include "session/workspacestore.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountviewcontroller.h"
#include "windowfixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

class AskSourceOpenerTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        controller = std::make_unique<AccountViewController>(tokens, *client, *store, server.serviceHosts(), clock);
        await(controller->start());
        ASSERT_EQ(store->selectedWorkspaceID(), QStringLiteral("p-1"));
        // Lets reactions queued by the start run now, so that the spies and counters in a test see
        // only what the test causes.
        processEventsFor(std::chrono::milliseconds(20));
    }

    void TearDown() override
    {
        controller.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    // The default start of 4200 ms becomes 4.2 s in the pending playback and falls on the second
    // utterance, index 1, of t-1.
    static AskCitation cited(const QString &transcript, const QString &workspace, std::optional<double> startMs = 4200)
    {
        AskCitation citation;
        citation.number = 1;
        citation.transcriptUuid = transcript;
        citation.workspaceUuid = workspace;
        citation.startMs = startMs;
        return citation;
    }

    /// What `open` throws, as status and text.
    std::pair<int, QString> failure(const AskCitation &citation)
    {
        // Only APIError is caught; anything else ends the test as a failure. Status 0 with empty
        // text means that nothing was thrown, and an error without a message also gives empty
        // text.
        try {
            controller->askSources().openAskSource(citation);
        } catch (const APIError &error) {
            return {error.statusCode(), error.message().value_or(QString())};
        }
        return {0, {}};
    }

    TranscriptListViewModel &list() { return controller->transcriptsModel(); }
    AccountViewState &state() { return controller->state(); }

    std::unique_ptr<AccountViewController> controller;
};

TEST_F(AskSourceOpenerTest, ACitationOfTheSelectedWorkspaceOpensWithoutTouchingTheStore)
{
    // Both spies have to stay at 0: inside the selected workspace the opener goes straight to the
    // list, with no switch and no citation left waiting for one.
    QSignalSpy switches(store.get(), &WorkspaceStore::contextVersionChanged);
    QSignalSpy waiting(&state(), &AccountViewState::pendingAskSourceChanged);
    controller->askSources().openAskSource(cited(QStringLiteral("t-1"), QStringLiteral("p-1")));
    EXPECT_EQ(list().selectedTranscriptId(), QStringLiteral("t-1"));
    EXPECT_EQ(state().sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Transcript, QStringLiteral("t-1")}));
    EXPECT_EQ(state().pendingSourcePlayback(), (PendingSourcePlayback{QStringLiteral("t-1"), 4.2}));
    // Selection and playback are set within the call, but the passage needs the transcript's
    // detail, which arrives later.
    ASSERT_TRUE(waitUntil([&] { return state().passageNavigation().has_value(); }));
    EXPECT_EQ(state().passageNavigation()->passage.index, 1) << "the utterance starting at 4.2 s";
    EXPECT_FALSE(state().pendingCitation()) << "consumed once the detail showed";
    EXPECT_EQ(switches.count(), 0);
    EXPECT_EQ(waiting.count(), 0);
    EXPECT_EQ(store->selectedWorkspaceID(), QStringLiteral("p-1"));
}

TEST_F(AskSourceOpenerTest, ACitationOfAnotherListedWorkspaceWaitsForTheSwitchThenOpens)
{
    std::optional<AskCitation> waitingAtSwitch;
    // The pending source is read inside the signal because that is the moment that matters: parked
    // after the switch, it would be missed by whatever reacts to the switch, and once the switch
    // has been handled it is gone again.
    QObject::connect(store.get(), &WorkspaceStore::contextVersionChanged, store.get(),
            [&] { waitingAtSwitch = state().pendingAskSource(); });
    const AskCitation citation = cited(QStringLiteral("t-2"), QStringLiteral("team-1"));
    controller->askSources().openAskSource(citation);
    EXPECT_EQ(waitingAtSwitch, citation) << "the source waits before the workspace switches";
    EXPECT_EQ(store->selectedWorkspaceID(), QStringLiteral("team-1"));

    ASSERT_TRUE(waitUntil([&] { return list().selectedTranscriptDetail().has_value(); }));
    EXPECT_EQ(list().selectedTranscriptDetail()->uuid, QStringLiteral("t-2"));
    EXPECT_FALSE(state().pendingAskSource()) << "the switch took it";
    ASSERT_TRUE(waitUntil([&] { return state().passageNavigation().has_value(); }));
    EXPECT_EQ(state().sidebarSelection()->kind, SidebarSelection::Kind::Transcript);
}

TEST_F(AskSourceOpenerTest, AnUnlistedWorkspaceOrARecordingRefusesAndChangesNothing)
{
    bool recording = false;
    // The store asks this function for the lock, so setting `recording` for each case is enough to
    // lock or unlock it.
    store->setSelectionLocked([&] { return recording; });
    const QString unavailable =
        QStringLiteral("Transcript unavailable. It may be in organization trash or your workspace access changed.");
    const QString locked = QStringLiteral("Finish the current recording before opening a transcript in another workspace.");
    // Ids are compared with their case, so P-1 and TEAM-1 count as unlisted. TEAM-1 during a
    // recording gives 404 and not 409, which pins the order: the listing is checked before the
    // lock.
    const struct {
        const char *workspace;
        bool recording;
        int status;
        QString text;
    } cases[] = {
        {"P-1", false, 404, unavailable},
        {"gone", false, 404, unavailable},
        {"TEAM-1", true, 404, unavailable},
        {"team-1", true, 409, locked},
    };
    // The version shows what the selected id cannot: a switch away and back would end on p-1 again
    // but with another version.
    const qint64 version = store->contextVersion();
    for (const auto &c : cases) {
        recording = c.recording;
        const auto [status, text] = failure(cited(QStringLiteral("t-2"), QString::fromUtf8(c.workspace)));
        EXPECT_EQ(status, c.status) << c.workspace;
        EXPECT_EQ(text, c.text) << c.workspace;
        processEventsFor(std::chrono::milliseconds(10));
        EXPECT_EQ(store->selectedWorkspaceID(), QStringLiteral("p-1")) << c.workspace;
        EXPECT_EQ(store->contextVersion(), version) << c.workspace;
        EXPECT_FALSE(state().pendingAskSource()) << c.workspace;
        EXPECT_FALSE(state().pendingCitation()) << c.workspace;
        EXPECT_FALSE(list().selectedTranscriptId()) << c.workspace;
    }

    recording = true;
    controller->askSources().openAskSource(cited(QStringLiteral("t-1"), QStringLiteral("p-1")));
    EXPECT_EQ(list().selectedTranscriptId(), QStringLiteral("t-1")) << "a recording does not hold its own workspace";
}

TEST_F(AskSourceOpenerTest, ASourceWaitingForAnotherWorkspaceThanTheOneChosenIsDropped)
{
    // Set directly, not through the opener, which would itself choose the citation's workspace;
    // here the source waits for p-1 while the store goes to team-1.
    state().setPendingAskSource(cited(QStringLiteral("t-1"), QStringLiteral("p-1")));
    store->select(store->workspaces().at(1));
    ASSERT_EQ(store->selectedWorkspaceID(), QStringLiteral("team-1"));
    ASSERT_TRUE(waitUntil([&] { return state().sidebarSelection() == SidebarSelection::ask() && !state().pendingAskSource(); }));
    // A late opening would show within these 50 ms; the wait above could end before it.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(list().selectedTranscriptId());
    EXPECT_FALSE(state().pendingCitation());
    EXPECT_EQ(state().sidebarSelection(), SidebarSelection::ask());
}

TEST_F(AskSourceOpenerTest, APendingCitationSurvivesOnlyTheSelectionOfItsOwnTranscriptAndNavigatesOnce)
{
    int navigations = 0;
    QObject::connect(&state(), &AccountViewState::passageNavigationChanged, &state(), [&] {
        // Clearing the passage may emit the signal too, so only changes that leave a passage are
        // counted.
        if (state().passageNavigation())
            ++navigations;
    });
    // Both rows have to be listed before the lookups below are dereferenced. The lookup takes the
    // row ids 1 and 2, while a citation names its transcript by uuid.
    ASSERT_TRUE(waitUntil([&] { return list().transcripts().size() == 2; }));
    const TranscriptSummary first = *controller->transcriptSummary(QStringLiteral("1"));
    const TranscriptSummary second = *controller->transcriptSummary(QStringLiteral("2"));

    // A citation of t-1 while t-2 is being selected.
    state().setPendingCitation(cited(QStringLiteral("t-1"), QStringLiteral("p-1")));
    list().selectTranscript(second, false);
    ASSERT_TRUE(waitUntil([&] { return list().selectedTranscriptDetail().has_value(); }));
    processEventsFor(std::chrono::milliseconds(20));
    // Dropped instead of kept, since a leftover citation would send the reader to an old passage
    // when t-1 is opened later.
    EXPECT_FALSE(state().pendingCitation());
    EXPECT_EQ(navigations, 0);

    // A citation of t-1 while t-1 is being selected.
    state().setPendingCitation(cited(QStringLiteral("t-1"), QStringLiteral("p-1")));
    list().selectTranscript(first, false);
    processEventsFor(std::chrono::milliseconds(5));
    ASSERT_TRUE(waitUntil([&] {
        // The detail of t-2 may still be there, so the uuid is compared and not just the presence
        // of a detail.
        return list().selectedTranscriptDetail() && list().selectedTranscriptDetail()->uuid == QStringLiteral("t-1");
    }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(navigations, 1);
    EXPECT_FALSE(state().pendingCitation());

    // Another detail of the same transcript sends the reader nowhere.
    list().selectTranscript(first, false);
    ASSERT_TRUE(waitUntil([&] { return list().selectedTranscriptDetail().has_value(); }));
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(navigations, 1);
}

} // namespace
