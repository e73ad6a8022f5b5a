// Every endpoint operation cancelled while the session manager refreshes its access token (the
// stand-in holds the token reply) ends with the cancellation error on the next event-loop turn, and
// sends nothing, not even once the token arrives.

#include "api/endpoints/accountendpoints.h"
#include "api/endpoints/billingendpoints.h"
#include "api/endpoints/calendarendpoints.h"
#include "api/endpoints/collectionendpoints.h"
#include "api/endpoints/exportendpoints.h"
#include "api/endpoints/sortingendpoints.h"
#include "api/endpoints/transcriptaudio.h"
#include "api/endpoints/transcriptendpoints.h"
#include "api/endpoints/uploadendpoints.h"
#include "api/endpoints/workspaceendpoints.h"

#include "api/apiclient.h"
#include "api/fakeworkspacecontext.h"
#include "core/clock.h"
#include "core/error.h"
#include "session/authmanager.h"
#include "session/support/fakecredentialstore.h"
#include "session/support/logcapture.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace quendel::test {
namespace {

using standin::StandinOAuth;

// Drops the result so that operations with different result types fit the single Operation
// signature, while an exception still passes through the co_await. The task is taken by value and
// so lives in this coroutine's frame until it has ended.
template <typename T>
QCoro::Task<void> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Runs an operation and notes how it ended.
struct Outcome {
    // Becomes true after success and after failure alike; a null failure next to it means that the
    // operation succeeded.
    bool ended = false;
    std::exception_ptr failure;
};

// Catches every exception, so the outcome can be read without awaiting the returned task. The
// outcome is shared because both the coroutine and the test hold it, and it stays valid for
// whichever of them finishes last.
QCoro::Task<void> observe(QCoro::Task<void> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->ended = true;
}

// Rethrows the stored exception to get at its type. An operation that succeeded has no exception
// and gives false, as does any standard exception that isCancellation does not accept.
bool isCancellationError(const std::exception_ptr &failure)
{
    try {
        // Rethrowing a null exception pointer is undefined behaviour, so success has to be sorted
        // out first.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return isCancellation(error);
    }
    return false;
}

using Operation = std::function<QCoro::Task<void>(APIClient &, const CancellationToken &)>;

// Pairs an operation with the name printed when a check on it fails. Nothing runs until start is
// called with a client and a cancellation token.
struct NamedOperation {
    const char *name;
    Operation start;
};

// Wraps the call in a lambda whose parameters are c and t, the names that the table entries use,
// so building the table sends nothing.
#define OPERATION(name, ...) {name, [](APIClient &c, const CancellationToken &t) { return discarded(__VA_ARGS__); }}

// The lambdas in the table capture nothing; they can still use this id because it has static
// storage.
const QString id = QStringLiteral("id-1");

// The table is kept by hand: a new endpoint operation is covered only once it has an entry here,
// passes t on as its cancellation token, and the expected count in the test is raised.
const NamedOperation operations[] = {
    OPERATION("fetchHealthcheck", fetchHealthcheck(c, t)),
    OPERATION("fetchUser", fetchUser(c, t)),
    OPERATION("fetchSubscription", fetchSubscription(c, t)),
    OPERATION("fetchUsage", fetchUsage(c, t)),
    OPERATION("createBillingLink", createBillingLink(c, QStringLiteral("pro"), QStringLiteral("usd"), QStringLiteral("month"), t)),
    OPERATION("fetchSettings", fetchSettings(c, t)),
    OPERATION("updateSettings", updateSettings(c, SettingsUpdateRequest{}, t)),
    OPERATION("unlinkOAuthProvider", unlinkOAuthProvider(c, SettingsOAuthProvider::Google, t)),
    OPERATION("fetchBillingPlans", fetchBillingPlans(c, t)),
    OPERATION("fetchCalendarEvents", fetchCalendarEvents(c, QStringLiteral("week"), 0, std::nullopt, std::nullopt, t)),
    OPERATION("fetchCalendarEvent", fetchCalendarEvent(c, id, t)),
    OPERATION("fetchCalendarConnections", fetchCalendarConnections(c, t)),
    OPERATION("createCalendarConnection", createCalendarConnection(c, QStringLiteral("google"), t)),
    OPERATION("deleteCalendarConnection", deleteCalendarConnection(c, 7, t)),
    OPERATION("updateCalendarPreferences", updateCalendarPreferences(c, CalendarPreferences{}, t)),
    OPERATION("fetchCalendarRecording", fetchCalendarRecording(c, id, t)),
    OPERATION("linkCalendarRecording", linkCalendarRecording(c, id, QStringLiteral("event-1"), t)),
    OPERATION("unlinkCalendarRecording", unlinkCalendarRecording(c, id, t)),
    OPERATION("identifyRecordingSpeakers", identifyRecordingSpeakers(c, id, t)),
    OPERATION("fetchCalendarJob", fetchCalendarJob(c, id, t)),
    OPERATION("fetchCollections", fetchCollections(c, t)),
    OPERATION("createCollection", createCollection(c, QStringLiteral("Team"), std::nullopt, std::nullopt, t)),
    OPERATION("updateTranscriptCollection", updateTranscriptCollection(c, id, QStringLiteral("c-1"), QStringLiteral("add"), t)),
    OPERATION("createExportSetupSession", createExportSetupSession(c, ExportSubmission{QStringLiteral("quendel"), id, TranscriptExportDestination::Pdf, {}, {}, {}}, t)),
    OPERATION("launchExportSetupSession", launchExportSetupSession(c, id, t)),
    OPERATION("fetchExportSetupSession", fetchExportSetupSession(c, id, t)),
    OPERATION("createTranscriptExport", createTranscriptExport(c, ExportSubmission{QStringLiteral("quendel"), id, TranscriptExportDestination::Pdf, {}, {}, {}}, t)),
    OPERATION("fetchExportJob", fetchExportJob(c, id, t)),
    OPERATION("fetchExportConnections", fetchExportConnections(c, t)),
    OPERATION("fetchPendingSorting", fetchPendingSorting(c, t)),
    OPERATION("resolveSortingProposal", resolveSortingProposal(c, id, SortingResolution{QStringLiteral("apply"), {}, 1}, t)),
    OPERATION("fetchSortingSettings", fetchSortingSettings(c, t)),
    OPERATION("updateSortingSettings", updateSortingSettings(c, SortingSettingsUpdate{}, t)),
    OPERATION("checkTranscriptAudio", checkTranscriptAudio(c, QStringLiteral("f1"), t)),
    OPERATION("downloadTranscriptAudio", downloadTranscriptAudio(c, QStringLiteral("f1"), t)),
    OPERATION("fetchTranscriptList", fetchTranscriptList(c, std::nullopt, std::nullopt, std::nullopt, t)),
    OPERATION("fetchTranscriptDetail", fetchTranscriptDetail(c, id, t)),
    OPERATION("fetchTranscriptSummary", fetchTranscriptSummary(c, id, t)),
    OPERATION("fetchTranscriptTranslation", fetchTranscriptTranslation(c, id, QStringLiteral("de"), std::nullopt, t)),
    OPERATION("fetchTranslationJob", fetchTranslationJob(c, id, t)),
    OPERATION("fetchTranscriptAIAction", fetchTranscriptAIAction(c, id, TranscriptAIAction::Notes, t)),
    OPERATION("performTranscriptAction", performTranscriptAction(c, id, TranscriptAction::Star, std::nullopt, t)),
    OPERATION("renameUtteranceSpeaker", renameUtteranceSpeaker(c, id, SpeakerEdit{QStringLiteral("A"), QStringLiteral("B"), std::nullopt}, t)),
    OPERATION("fetchSpeakerRenameJob", fetchSpeakerRenameJob(c, id, t)),
    OPERATION("rateTranscriptContent", rateTranscriptContent(c, TranscriptRatingRequest{}, t)),
    OPERATION("searchTranscripts", searchTranscripts(c, QStringLiteral("budget"), 1, 20, t)),
    OPERATION("createUploadPartURL", createUploadPartURL(c, id, 1, std::nullopt, t)),
    OPERATION("createReportPartURL", createReportPartURL(c, id, 1, t)),
    OPERATION("completeReportUpload", completeReportUpload(c, id, {}, t)),
    OPERATION("fetchUploadStatus", fetchUploadStatus(c, id, std::nullopt, t)),
    OPERATION("retryUpload", retryUpload(c, id, t)),
    OPERATION("fetchWorkspaceMemberOverrides", fetchWorkspaceMemberOverrides(c, QStringLiteral("team-1"), t)),
};

#undef OPERATION

// Starts the operations one after another while a single token reply is held back, cancels each
// and checks that it ends at once. Only after the last one is the reply released, to show that
// none of them wakes up and sends its request late.
TEST(TokenRefreshCancel, EveryOperationEndsAtTheCancelAndSendsNothing)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    ManualClock clock;
    auto store = std::make_shared<FakeCredentialStore>();
    AuthConfiguration configuration = AuthConfiguration::fromServiceHosts(server.serviceHosts());
    configuration.clientId = QStringLiteral("quendel.macos");
    AuthManager auth(configuration, store, &clock);
    // The refresh below reads its token from the store, so it has to be there beforehand.
    store->setValue(AuthManager::refreshTokenAccount(), server.oauth().mintRefreshToken());
    // Tokens with less than a minute left are refreshed before every use.
    server.oauth().setAccessTokenLifetime(30);
    // Signs in while the token route still answers at once. After the gate is installed, this
    // await would wait for a reply that nothing releases.
    await(auth.refreshAccessToken(true));
    ASSERT_TRUE(auth.isAuthenticated());

    // The client takes its tokens from the real session manager here, not from a fake provider, so
    // the operations go through its refresh.
    APIClient client(auth, server.serviceHosts());
    FakeWorkspaceContext context;
    context.organization = QStringLiteral("team-1");
    client.setWorkspaceContext(&context);

    auto gate = std::make_shared<standin::Gate>();
    server.on("POST", StandinOAuth::tokenPath, [&server, gate](const standin::RecordedRequest &request) {
        standin::Reply reply = server.oauth().token(request);
        reply.heldBy(gate);
        return reply;
    });
    // Forgets the token request of the sign-in, so that the counts below start from zero.
    server.clearRequests();

    // Guards against an entry being dropped unnoticed; adding or removing one means changing this
    // number.
    EXPECT_EQ(std::size(operations), 52u);
    for (const NamedOperation &operation : operations) {
        // Each round has its own token, so cancelling one operation cannot touch the next.
        const CancellationToken cancellation;
        auto outcome = std::make_shared<Outcome>();
        // A QCoro task starts running when it is created and goes on to its first suspension, so
        // the operation is already under way here without being awaited.
        auto running = observe(operation.start(client, cancellation), outcome);
        // Every operation waits for the one refresh that the stand-in holds.
        ASSERT_TRUE(gate->waitUntilHeld(1)) << operation.name;
        // From the second round on the gate already holds its reply, so it is this check that
        // shows the operation is waiting and has not ended early for some other reason.
        ASSERT_FALSE(outcome->ended) << operation.name << " did not wait for its token";
        cancellation.cancel();
        // A single pass through the event loop is all the cancelled operation gets; awaiting it
        // instead would hide a late ending.
        QCoreApplication::processEvents();
        EXPECT_TRUE(outcome->ended) << operation.name << " still waits after the cancel";
        EXPECT_TRUE(isCancellationError(outcome->failure)) << operation.name;
    }
    // All 52 operations share one refresh: cancelling a waiting operation neither makes the next
    // one ask for another token nor lets its own request out.
    EXPECT_EQ(server.requestCount(), 1) << "only the token request";

    // The token arrives: no cancelled operation goes on to send its request.
    gate->release();
    // The refresh outlives the operations that waited for it, so the manager must finish it before
    // the requests are counted again.
    ASSERT_TRUE(waitUntil([&] { return !auth.isRefreshing(); }));
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(server.requestCount(), 1);
    // Together with the total of 1 above, this shows that the only request was the one for the
    // token.
    EXPECT_EQ(server.requests("POST", StandinOAuth::tokenPath).size(), 1);
    rememberSecrets(server.oauth().secrets());
}

} // namespace
} // namespace quendel::test
