#include "calendar/calendartoolbarmodel.h"
#include "window/accountviewcontroller.h"

#include "account/accountviewmodel.h"
#include "core/notificationhub.h"
#include "standin/standinserver.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"
#include "windowfixture.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class AccountViewControllerTest : public AccountViewControllerFixture {};

TEST_F(AccountViewControllerTest, CreatingTheWindowSendsNothingAndStartsFromItsDefaults)
{
    // Running the event loop first gives a request queued by the constructor time to reach the
    // server; counting at once would miss it.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(controller->state().didLoad());
    EXPECT_EQ(controller->state().sidebarSelection(), SidebarSelection::ask());
}

TEST_F(AccountViewControllerTest, StartUpLoadsWorkspacesThenTheAccountAndTheLibraryWithoutWaitingForTheAccount)
{
    const auto account = std::make_shared<standin::Gate>();
    // The reply with the account's details is held until account->release(), so rows that show up
    // before then cannot have waited for it.
    server.on("GET", "/v1/user", Reply::json(200, {{"email", "ada@example.invalid"}, {"uuid", "u-1"}}).heldBy(account));
    // The task is kept and awaited only after the release; awaiting it here would leave no chance
    // to look at the window while the account is held.
    auto starting = controller->start();
    ASSERT_TRUE(waitUntil([&] { return controller->hasLoadedFirstPage(); }));
    EXPECT_EQ(controller->transcriptsModel().transcripts().size(), 2) << "the rows come in while the account is held";
    EXPECT_FALSE(controller->accountModel().user().has_value());
    EXPECT_EQ(server.requests("GET", "/v1/usage").size(), 0) << "the usage follows the account's details";
    account->release();
    await(std::move(starting));

    const QStringList order = paths();
    // The last workspaces request is compared with the first of each other kind, so the workspaces
    // must be finished with before anything else is asked. lastIndexOf() gives -1 for a missing
    // request, which would pass as "earlier", hence the check that follows. A missing later
    // request also gives -1 and fails the comparison.
    const int workspaces = order.lastIndexOf(QStringLiteral("GET /v1/workspaces"));
    ASSERT_GE(workspaces, 0) << order.join(u'\n').toStdString();
    for (const char *after : {"GET /v1/user", "GET /v1/transcript/list/", "GET /v1/collections"})
        EXPECT_LT(workspaces, order.indexOf(QString::fromLatin1(after))) << after;
    // One library load costs two collections requests and one list request; the workspace tests
    // below expect the same counts.
    EXPECT_EQ(order.count(QStringLiteral("GET /v1/collections")), 2);
    EXPECT_EQ(order.count(QStringLiteral("GET /v1/transcript/list/")), 1);
    EXPECT_TRUE(controller->state().didLoad());
    EXPECT_TRUE(controller->accountModel().user().has_value());
    EXPECT_TRUE(controller->accountModel().usage().has_value());
}

TEST_F(AccountViewControllerTest, TheCalendarWaitsForTheFirstPageOfTheLibrary)
{
    const auto firstPage = std::make_shared<standin::Gate>();
    // The library still builds its ordinary reply here and the gate only delays it, so after the
    // release the page loads as usual.
    server.once("GET", "/v1/transcript/list/", [this, firstPage](const standin::RecordedRequest &request) {
        return library->listReply(request).heldBy(firstPage);
    });
    // Started ahead of the library on purpose: the calendar gets every chance to send its request
    // too early.
    controller->startCalendarRefresh();
    auto starting = controller->start();
    // Waits until the list request has arrived and is being held. Without this, the zero count
    // below could merely mean that nothing had started yet.
    ASSERT_TRUE(firstPage->waitUntilHeld(1));
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requests("GET", "/v1/calendar/connections").size(), 0);
    firstPage->release();
    EXPECT_TRUE(waitUntil([&] { return !server.requests("GET", "/v1/calendar/connections").isEmpty(); }));
    await(std::move(starting));
}

TEST_F(AccountViewControllerTest, AFailedFirstPageStillStartsPolling)
{
    server.once("GET", "/v1/transcript/list/", Reply::json(500, {{"detail", "broken"}}));
    await(controller->start());
    ASSERT_TRUE(controller->transcriptsModel().errorMessage().has_value());
    // The failed request is in the log as well; left there, it would satisfy the check for a poll
    // below.
    server.clearRequests();

    // The poll waits on the manual clock: the active window's 10 s bring it.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() > 0; }));
    // The clock moves only once something sleeps on it. A sleep that began after the advance would
    // count its 10 s from the later time and not end here.
    clock.advance(std::chrono::seconds(10));
    EXPECT_TRUE(waitUntil([&] { return listRequests() > 0; }));
}

TEST_F(AccountViewControllerTest, ShowingTheWindowAgainLoadsNothing)
{
    await(controller->start());
    processEventsFor(std::chrono::milliseconds(50));
    server.clearRequests();

    // Showing the window again amounts to a second start(). The total count is checked, not just
    // one path, so a repeated load of any kind would fail the test.
    await(controller->start());
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestCount(), 0) << paths().join(u'\n').toStdString();
}

TEST_F(AccountViewControllerTest, AFinishedTranscriptionReloadsTheLibraryOnce)
{
    await(controller->start());
    processEventsFor(std::chrono::milliseconds(50));
    server.clearRequests();

    NotificationHub::instance().post(Notifications::transcriptionDidFinish);
    ASSERT_TRUE(waitUntil([&] { return listRequests() >= 1; }));
    // The first request ends the wait above, so this pause is what would let a second, superfluous
    // reload show itself.
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(listRequests(), 1);
    // With one list request and one request in total, the reload leaves the collections, the
    // workspaces and the account alone.
    EXPECT_EQ(server.requestCount(), 1) << paths().join(u'\n').toStdString();
}

TEST_F(AccountViewControllerTest, TheWindowsActivitySetsThePollingRate)
{
    await(controller->start());
    processEventsFor(std::chrono::milliseconds(50));
    server.clearRequests();

    controller->setWindowActive(false);
    // Lets the polling loop take up the slower rate before the clock moves; otherwise the advance
    // could still end a sleep begun at the active rate.
    processEventsFor(std::chrono::milliseconds(50));
    clock.advance(std::chrono::seconds(10));
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(listRequests(), 0) << "an inactive window polls every 60 s";

    // Together with the 10 s above this makes 60 s since the window became inactive, which is when
    // its next poll is due.
    clock.advance(std::chrono::seconds(50));
    EXPECT_TRUE(waitUntil([&] { return listRequests() > 0; }));
}

TEST_F(AccountViewControllerTest, SelectingATranscriptResetsTheReaderAndShowsItsDetail)
{
    await(controller->start());
    AccountViewState &state = controller->state();
    // These three values belong to the reader's previous content. They are set to something other
    // than their defaults so that the checks below can see them being reset.
    state.setSelectedTranslationCode(QStringLiteral("fr"));
    state.setTranscriptPrompt(QStringLiteral("draft"));
    state.setFindPresented(true);

    TranscriptListViewModel &list = controller->transcriptsModel();
    // The selection is made in the list model, not in the window's state, so the sidebar check
    // below shows that it travels from one to the other.
    list.selectTranscript(list.transcripts().first(), false);
    ASSERT_TRUE(waitUntil([&] { return controller->hasLoadedDetail(); }));
    processEventsFor(std::chrono::milliseconds(50));

    EXPECT_EQ(state.sidebarSelection(), (SidebarSelection{SidebarSelection::Kind::Transcript, list.transcripts().first().recordId}));
    EXPECT_FALSE(state.selectedTranslationCode().has_value());
    EXPECT_TRUE(state.transcriptPrompt().isEmpty());
    EXPECT_FALSE(state.isFindPresented());
    EXPECT_EQ(state.originalUtterances(), list.selectedTranscriptDetail()->utterances());
}

TEST_F(AccountViewControllerTest, TheWorkspaceChoiceOfTheStartUpRefreshRunsNoReset)
{
    // Fresh settings: the refresh picks the workspace, which changes the context.
    const qint64 before = store->contextVersion();
    await(controller->start());
    processEventsFor(std::chrono::milliseconds(200));
    // This is the premise of the test: if the context had not changed, the counts below would hold
    // without proving anything.
    ASSERT_NE(store->contextVersion(), before);
    // A reset on top of the start would load the library a second time and raise the counts above
    // the 2 and 1 of a single load.
    EXPECT_EQ(server.requests("GET", "/v1/collections").size(), 2);
    EXPECT_EQ(listRequests(), 1);
}

TEST_F(AccountViewControllerTest, AWorkspaceSwitchReloadsOnlyTheLibraryAndReturnsToAsk)
{
    await(controller->start());
    TranscriptListViewModel &list = controller->transcriptsModel();
    // A transcript is opened first so that the switch has a selection to drop, both in the sidebar
    // and in the list.
    list.selectTranscript(list.transcripts().first(), false);
    ASSERT_TRUE(waitUntil([&] { return controller->hasLoadedDetail(); }));
    processEventsFor(std::chrono::milliseconds(50));
    server.clearRequests();

    // The last workspace has to be a different one from the selected, since the wait that follows
    // depends on the switch causing a list request.
    store->select(store->workspaces().last());
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; }));
    processEventsFor(std::chrono::milliseconds(200));
    const QStringList order = paths();
    EXPECT_EQ(order.count(QStringLiteral("GET /v1/collections")), 2) << order.join(u'\n').toStdString();
    EXPECT_EQ(order.count(QStringLiteral("GET /v1/workspaces")), 0);
    EXPECT_EQ(order.count(QStringLiteral("GET /v1/user")), 0);
    EXPECT_EQ(listRequests(), 1);
    EXPECT_EQ(controller->state().sidebarSelection(), SidebarSelection::ask());
    EXPECT_FALSE(list.selectedTranscriptId().has_value());
}

TEST_F(AccountViewControllerTest, TheShellAndTheWindowShareOneSidebarSelection)
{
    await(controller->start());
    TranscriptListViewModel &list = controller->transcriptsModel();
    // The row is copied, so it stays usable should the list replace its rows in the meantime.
    const TranscriptSummary second = list.transcripts().last();

    // Choosing a transcript in the shell (the library panel's way) opens it in the list model.
    controller->shellState().setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Transcript, second.recordId});
    // Checked without waiting: the two selections must agree as soon as the setter returns.
    // Opening the transcript in the list model may take longer, so that is waited for.
    EXPECT_EQ(controller->state().sidebarSelection(), controller->shellState().sidebarSelection());
    ASSERT_TRUE(waitUntil([&] { return list.selectedTranscriptId() == second.recordId; }));

    // Ask closes the library panel.
    controller->libraryPresentation().pin();
    // Set on the window's state this time, so that the sharing is tested in both directions.
    controller->state().setSidebarSelection(SidebarSelection::ask());
    EXPECT_EQ(controller->shellState().sidebarSelection(), SidebarSelection::ask());
    EXPECT_TRUE(waitUntil([&] { return !controller->libraryPresentation().isPresented(); }));
}

TEST_F(AccountViewControllerTest, TheCalendarRefreshesWhileTheWindowIsActiveAndWhenItsConnectionChanges)
{
    // The log is not cleared in this test, so the count only grows: 1, 2, 3 and 4 each stand for
    // one more refresh.
    const auto connectionRequests = [&] { return int(server.requests("GET", "/v1/calendar/connections").size()); };
    await(controller->start());
    controller->startCalendarRefresh();
    ASSERT_TRUE(waitUntil([&] { return connectionRequests() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() > 0; }));

    // Inactive: the loop ends, and a minute later nothing refreshes.
    controller->setWindowActive(false);
    processEventsFor(std::chrono::milliseconds(50));
    // One second more than the minute between refreshes, so a loop that had survived the
    // deactivation would refresh now.
    clock.advance(std::chrono::seconds(61));
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(connectionRequests(), 1);

    // A changed connection refreshes in either state.
    NotificationHub::instance().post(Notifications::calendarConnectionChanged);
    ASSERT_TRUE(waitUntil([&] { return connectionRequests() == 2; }));

    // Active again: a new loop; its refresh waits out the minute since the last one (and, being
    // unforced, the end of the forced one, which a loaded machine may still be finishing).
    ASSERT_TRUE(waitUntil([&] { return !controller->calendarToolbarModel().isRefreshing(); }));
    // The clock moves while the window is still inactive, so the new loop finds its minute already
    // over when it starts.
    clock.advance(std::chrono::seconds(61));
    controller->setWindowActive(true);
    EXPECT_TRUE(waitUntil([&] { return connectionRequests() == 3; }));
    // The clock has not moved since the third refresh, so a fourth one shows that a changed
    // connection does not wait out the minute.
    NotificationHub::instance().post(Notifications::calendarConnectionChanged);
    EXPECT_TRUE(waitUntil([&] { return connectionRequests() == 4; }));
}

} // namespace

namespace {

TEST_F(AccountViewControllerTest, ASummaryIsTakenFromTheSearchResultsBeforeTheList)
{
    await(controller->start());
    TranscriptListViewModel &list = controller->transcriptsModel();
    ASSERT_TRUE(waitUntil([&] { return !list.transcripts().isEmpty() && !list.isLoading(); }));
    // Both rows are copied before the search, which keeps the old headlines at hand for
    // comparison.
    const TranscriptSummary listed = list.transcripts().first();
    const TranscriptSummary other = list.transcripts().last();
    ASSERT_NE(listed.recordId, other.recordId);
    // Renamed on the service since the list was loaded: only the search sees the new title.
    ASSERT_TRUE(library->update(listed.uuid.toStdString(),
                                [](nlohmann::json &row) { row["headline"] = "Renamed after loading"; }));
    // Only the renamed record carries this text, so the other one has to come from the list below.
    list.setSearchText(QStringLiteral("Renamed after loading"));
    ASSERT_TRUE(waitUntil([&] { return !list.searchResults().isEmpty() && !list.isSearching(); }));

    // The list still holds the old headline for this record, so the new one can only come from the
    // search results.
    EXPECT_EQ(controller->transcriptSummary(listed.recordId)->headline, QStringLiteral("Renamed after loading"));
    EXPECT_EQ(controller->transcriptSummary(other.recordId)->headline, other.headline) << "else from the list";
    EXPECT_FALSE(controller->transcriptSummary(QStringLiteral("no-such-record")).has_value());
}

} // namespace
