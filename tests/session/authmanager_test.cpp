#include "session/support/sessionfixture.h"

#include "core/error.h"
#include "session/secretserviceerror.h"
#include "standin/gate.h"
#include "standin/standinoauth.h"

#include <QSignalSpy>

using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::RecordedRequest;
using standin::Reply;
using standin::StandinOAuth;

namespace {

// The store entry that holds the refresh token; the same name appears in the store's call list, as
// in "save:refresh_token".
const QString account = QStringLiteral("refresh_token");

class AuthManagerTest : public SessionFixture {
protected:
    /// Holds the next token reply at `gate` (the stand-in still answers it normally).
    void holdNextTokenReply(const std::shared_ptr<Gate> &gate)
    {
        server.once("POST", StandinOAuth::tokenPath, [this, gate](const RecordedRequest &request) {
            // The token is issued as the request comes in and only the reply is delayed, so the
            // server has already counted and rotated while the client still waits.
            Reply reply = server.oauth().token(request);
            reply.heldBy(gate);
            return reply;
        });
    }

    // Stays in force for every later token request, unlike the one-time handler above. The body
    // says invalid_grant whatever the status, so a test can show which of the two decides.
    void answerTokenRequestsWith(int status)
    {
        server.on("POST", StandinOAuth::tokenPath,
                  Reply::json(status, {{"error", "invalid_grant"}, {"error_description", "nope"}}));
    }
};

} // namespace

TEST_F(AuthManagerTest, RefreshesWhenTheTokenHasAMinuteOrLessLeft)
{
    server.oauth().setAccessTokenLifetime(3600);
    signInByRefresh();
    const QString first = *manager().accessToken();
    ASSERT_EQ(tokenRequests(), 1);

    // 3600 - 61 seconds on, the token has 61 seconds left and is still handed out as it is. One
    // second more leaves exactly 60, which already counts as too little and brings the second
    // request.
    clock.advance(std::chrono::seconds(3600 - 61));
    EXPECT_EQ(await(manager().validAccessToken()), first);
    EXPECT_EQ(tokenRequests(), 1);

    clock.advance(std::chrono::seconds(1));
    const QString second = await(manager().validAccessToken());
    EXPECT_NE(second, first);
    EXPECT_EQ(tokenRequests(), 2);
}

TEST_F(AuthManagerTest, ConcurrentCallersShareOneRefresh)
{
    store->setValue(account, server.oauth().mintRefreshToken());
    auto gate = std::make_shared<Gate>();
    holdNextTokenReply(gate);
    auto first = manager().validAccessToken();
    auto second = manager().validAccessToken();
    // Forcing asks for a new token even if the current one is valid, but a refresh already under
    // way satisfies that, so this caller joins too.
    auto forced = manager().refreshAccessToken(true);
    // Without this wait the checks could run before the request has reached the server, and
    // isRefreshing() would prove little.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(manager().isRefreshing());
    gate->release();
    const QString token = await(std::move(first));
    EXPECT_EQ(await(std::move(second)), token);
    EXPECT_EQ(await(std::move(forced)), token);
    // Three callers, one grant. A second request would present a refresh token that the first may
    // already have rotated away.
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_FALSE(manager().isRefreshing());
    EXPECT_EQ(token, server.oauth().lastAccessToken());
}

TEST_F(AuthManagerTest, RejectedRefreshTokenSignsOutOnceAndFailsEveryJoinedCaller)
{
    signInByRefresh();
    // Copied now, because the sign-out clears it before the hook's argument is compared.
    const QString accessToken = *manager().accessToken();
    const auto gate = std::make_shared<Gate>();
    server.once("POST", StandinOAuth::tokenPath,
                Reply::json(401, {{"error", "invalid_grant"}}).heldBy(gate));
    // Both callers are waiting before the rejection is let through, so one failure has to reach
    // two tasks.
    auto first = manager().refreshAccessToken(true);
    auto second = manager().refreshAccessToken(true);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    gate->release();
    EXPECT_EQ(authErrorKind(failureOf(std::move(first))), AuthError::Kind::InvalidRefreshToken);
    EXPECT_EQ(authErrorKind(failureOf(std::move(second))), AuthError::Kind::InvalidRefreshToken);
    // Two callers fail, but the session ends once.
    EXPECT_EQ(signOutHookCalls, 1);
    EXPECT_EQ(signOutHookToken, accessToken);
    EXPECT_FALSE(manager().isAuthenticated());
    EXPECT_FALSE(manager().accessToken());
    EXPECT_FALSE(manager().refreshToken());
    // The sign-out only queues the removal; the store is read after its queue has run empty.
    ASSERT_TRUE(waitUntil([&] { return store->isIdle(); }));
    EXPECT_EQ(store->value(account), std::nullopt);
}

TEST_F(AuthManagerTest, ServerErrorDuringRefreshChangesNothing)
{
    signInByRefresh();
    const auto accessToken = manager().accessToken();
    const auto refreshToken = manager().refreshToken();
    const auto expiry = manager().accessTokenExpiry();
    LogCapture log;
    // The body still names invalid_grant, but with status 500 it must not count as a rejection:
    // the fault is the server's, and the refresh token may be good.
    answerTokenRequestsWith(500);
    const auto failure = failureOf(manager().refreshAccessToken(true));
    EXPECT_EQ(serverErrorStatus(failure), 500);
    EXPECT_EQ(manager().accessToken(), accessToken);
    EXPECT_EQ(manager().refreshToken(), refreshToken);
    EXPECT_EQ(manager().accessTokenExpiry(), expiry);
    EXPECT_TRUE(manager().isAuthenticated());
    EXPECT_FALSE(manager().isRefreshing());
    EXPECT_EQ(signOutHookCalls, 0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Token endpoint failed with status 500.")).size(), 1);
}

TEST_F(AuthManagerTest, RefreshWithoutAnyRefreshTokenFailsWithoutSigningOut)
{
    const auto failure = failureOf(manager().validAccessToken());
    EXPECT_EQ(authErrorKind(failure), AuthError::Kind::MissingRefreshToken);
    EXPECT_EQ(signOutHookCalls, 0);
    EXPECT_FALSE(manager().isRefreshing());
    // The store is empty, so the call fails before any request goes out. There is no session to
    // end either, hence no sign-out hook.
    EXPECT_EQ(tokenRequests(), 0);
}

TEST_F(AuthManagerTest, AStoreThatCannotAnswerIsNeverTakenForNoToken)
{
    store->setValue(account, QStringLiteral("kept-refresh-token"));
    // The token is there but the read fails. Treating this as "no token" would sign the user out
    // over a keyring that is merely locked.
    store->failReads(SecretServiceError::unexpectedStatus(2, SecretServiceError::Reason::Locked, QStringLiteral("locked")));
    const auto failure = failureOf(manager().refreshAccessToken(true));
    try {
        // failureOf hands back an exception pointer, and rethrowing it is the way to get at the
        // type and the reason.
        std::rethrow_exception(failure);
    } catch (const SecretServiceError &error) {
        EXPECT_EQ(error.reason(), SecretServiceError::Reason::Locked);
    } catch (...) {
        ADD_FAILURE() << "expected a SecretServiceError";
    }
    EXPECT_EQ(signOutHookCalls, 0);
    // The stored token must survive, so that a later attempt can use it once the keyring opens.
    EXPECT_EQ(store->callCount(QStringLiteral("remove")), 0);
    EXPECT_EQ(store->value(account), QStringLiteral("kept-refresh-token"));
}

TEST_F(AuthManagerTest, ARotatedRefreshTokenIsStoredBeforeTheAccessTokenChanges)
{
    signInByRefresh();
    std::optional<QString> storedWhenPublished;
    // Reads the store at the moment the signal fires. If the access token were published before
    // the save, this would pick up the old refresh token; if the signal never came, the optional
    // would stay empty. Either way the comparison below fails.
    QObject::connect(&manager(), &AuthManager::accessTokenChanged, &manager(),
                     [&] { storedWhenPublished = store->value(account); });
    await(manager().refreshAccessToken(true));
    EXPECT_EQ(storedWhenPublished, server.oauth().lastRefreshToken());
    EXPECT_EQ(manager().refreshToken(), server.oauth().lastRefreshToken());
}

TEST_F(AuthManagerTest, ASignOutWhileTheSaveIsHeldPublishesNothing)
{
    store->setValue(account, server.oauth().mintRefreshToken());
    store->holdSaves();
    auto refreshing = manager().refreshAccessToken(true);
    // The token reply has arrived by now and the refresh waits for its save, the last step before
    // publishing.
    ASSERT_TRUE(waitUntil([&] { return store->isSaveWaiting(); }));
    // Created only here, so that it counts nothing but changes from the sign-out onwards.
    QSignalSpy accessTokenChanges(&manager(), &AuthManager::accessTokenChanged);
    manager().signOut();
    // The sign-out gives up the refresh at once, without waiting for the held save.
    EXPECT_FALSE(manager().isRefreshing());
    store->releaseSaves();
    // The save may still finish, but its refresh belongs to an ended session: the caller gets a
    // cancellation, not a token.
    EXPECT_TRUE(isCancellation(failureOf(std::move(refreshing))));
    EXPECT_EQ(accessTokenChanges.count(), 0);
    EXPECT_FALSE(manager().isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return store->isIdle(); }));
    // The deletion was queued behind the save, so the rotated token does not survive it.
    EXPECT_EQ(store->value(account), std::nullopt);
    EXPECT_EQ(store->calls().mid(store->calls().size() - 2),
              (QStringList{QStringLiteral("save:refresh_token"), QStringLiteral("remove:refresh_token")}));
}

TEST_F(AuthManagerTest, AFailedSaveStillUsesTheRotatedTokenAndSavesItAtTheNextChange)
{
    signInByRefresh();
    const QString oldStored = *store->value(account);
    store->failSaves(SecretServiceError::unexpectedStatus(2, SecretServiceError::Reason::Locked, QStringLiteral("locked")));
    LogCapture log;
    // Must not throw: the server has already replaced the old refresh token, so failing here would
    // throw away the only usable one.
    await(manager().refreshAccessToken(true));
    const QString rotated = server.oauth().lastRefreshToken();
    EXPECT_EQ(manager().refreshToken(), rotated);
    EXPECT_EQ(manager().accessToken(), server.oauth().lastAccessToken());
    // Memory and store now differ: the manager holds the rotated token, the store still the old
    // one.
    EXPECT_EQ(store->value(account), oldStored);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[WARNING] [auth] Saving the refresh token failed")).size(), 1);

    // The next reply carries no new refresh token; the one still unsaved is stored then.
    store->failSaves(std::nullopt);
    // With rotation off, the reply gives no reason of its own to save, so the store can only
    // change because the manager remembers that its token is unsaved.
    server.oauth().setRotateRefreshTokens(false);
    await(manager().refreshAccessToken(true));
    EXPECT_EQ(store->value(account), rotated);
}

TEST_F(AuthManagerTest, ARefreshFromAnEndedSessionNeverClearsTheNextSessionsRefresh)
{
    store->setValue(account, server.oauth().mintRefreshToken());
    auto firstGate = std::make_shared<Gate>();
    holdNextTokenReply(firstGate);
    auto oldSession = manager().refreshAccessToken(true);
    ASSERT_TRUE(firstGate->waitUntilHeld(1));
    manager().signOut();
    EXPECT_FALSE(manager().isRefreshing());

    // The removal queued by the sign-out has to be done first, or it would delete the token stored
    // next.
    ASSERT_TRUE(waitUntil([&] { return store->isIdle(); }));
    // The next session comes back from the keyring as at a launch.
    store->setValue(account, server.oauth().mintRefreshToken());
    auto secondGate = std::make_shared<Gate>();
    holdNextTokenReply(secondGate);
    auto newSession = manager().restoreSession();
    ASSERT_TRUE(secondGate->waitUntilHeld(1));
    // The old session's reply arrives while the new refresh is still held, which is the moment
    // when a late finish could wrongly reset the shared state.
    firstGate->release();
    EXPECT_TRUE(isCancellation(failureOf(std::move(oldSession))));
    // The new refresh is still the one in flight: a third caller joins it.
    auto joined = manager().refreshAccessToken(true);
    secondGate->release();
    const QString token = await(std::move(joined));
    await(std::move(newSession));
    // One request for each session. Had the old refresh cleared the new one, the third caller
    // would have started another.
    EXPECT_EQ(tokenRequests(), 2);
    EXPECT_EQ(manager().accessToken(), token);
}

TEST_F(AuthManagerTest, RestoreBringsBackTheStoredSessionWithoutABrowser)
{
    store->setValue(account, server.oauth().mintRefreshToken());
    await(manager().restoreSession());
    EXPECT_TRUE(manager().isAuthenticated());
    EXPECT_FALSE(manager().isLoading());
    EXPECT_EQ(manager().errorMessage(), std::nullopt);
    EXPECT_EQ(manager().accessToken(), server.oauth().lastAccessToken());
    EXPECT_EQ(manager().searchKey(), server.oauth().issuedSearchKeys().last());
    // The stored refresh token is enough, so no page was opened.
    EXPECT_TRUE(browser.openedAddresses().isEmpty());
}

TEST_F(AuthManagerTest, RestoreWithNothingStoredEndsSignedOutQuietly)
{
    LogCapture log;
    await(manager().restoreSession());
    EXPECT_FALSE(manager().isAuthenticated());
    EXPECT_FALSE(manager().isLoading());
    // Nothing stored is the normal state before a first sign-in: it is logged but not shown as an
    // error.
    EXPECT_EQ(manager().errorMessage(), std::nullopt);
    EXPECT_EQ(tokenRequests(), 0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("No refresh token found.")).size(), 1);
}

TEST_F(AuthManagerTest, RestoreWhileUnreachableShowsTheErrorAndKeepsTheToken)
{
    // Nothing is expected to listen on this loopback port, so the connection fails without leaving
    // the machine.
    configuration.tokenURL = QUrl(QStringLiteral("http://127.0.0.1:1/v1/oauth/token"));
    // Builds the manager anew so that it works with the changed address.
    makeManager();
    store->setValue(account, QStringLiteral("offline-refresh-token"));
    rememberSecrets({QStringLiteral("offline-refresh-token")});
    LogCapture log;
    await(manager().restoreSession());
    EXPECT_FALSE(manager().isAuthenticated());
    EXPECT_FALSE(manager().isLoading());
    ASSERT_TRUE(manager().errorMessage());
    EXPECT_FALSE(manager().errorMessage()->isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Session restore failed: ") + *manager().errorMessage()).size(), 1);
    // The token is kept in memory as well as in the store, since being offline says nothing about
    // whether it is still valid.
    EXPECT_EQ(manager().refreshToken(), QStringLiteral("offline-refresh-token"));
    EXPECT_EQ(store->value(account), QStringLiteral("offline-refresh-token"));
    EXPECT_EQ(signOutHookCalls, 0);
}

TEST_F(AuthManagerTest, RestoreWhoseTokenIsRejectedSignsOutWithoutAMessage)
{
    store->setValue(account, QStringLiteral("retired-refresh-token"));
    rememberSecrets({QStringLiteral("retired-refresh-token")});
    // Records every change, to show that loading goes on and off exactly once although the restore
    // ends in a sign-out.
    QList<bool> loading;
    QObject::connect(&manager(), &AuthManager::isLoadingChanged, &manager(), [&](bool value) { loading.append(value); });
    LogCapture log;
    await(manager().restoreSession());
    EXPECT_FALSE(manager().isAuthenticated());
    EXPECT_FALSE(manager().isLoading());
    EXPECT_EQ(loading, (QList<bool>{true, false}));
    EXPECT_EQ(manager().errorMessage(), std::nullopt);
    EXPECT_EQ(signOutHookCalls, 1);
    // The hook runs, but the restore never got an access token, so there is none to pass.
    EXPECT_EQ(signOutHookToken, std::nullopt);
    // A rejected token is handled by the sign-out and is not logged as a failed restore, unlike
    // the unreachable server above.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Session restore failed")).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return store->isIdle(); }));
    EXPECT_EQ(store->value(account), std::nullopt);
}

TEST_F(AuthManagerTest, RestoreWithALockedStoreShowsTheStoreErrorAndDeletesNothing)
{
    store->setValue(account, QStringLiteral("locked-away-token"));
    store->failReads(SecretServiceError::unexpectedStatus(2, SecretServiceError::Reason::Locked, QStringLiteral("locked")));
    await(manager().restoreSession());
    // The 2 is the status given to unexpectedStatus above.
    EXPECT_EQ(manager().errorMessage(), QStringLiteral("Keyring error: 2."));
    EXPECT_FALSE(manager().isAuthenticated());
    EXPECT_EQ(store->callCount(QStringLiteral("remove")), 0);
}

TEST_F(AuthManagerTest, RestoreWhileLoadingReturnsAtOnce)
{
    // Slows the store down so that the first restore is still loading when the second is called.
    store->setDelay(50);
    auto first = manager().restoreSession();
    LogCapture log;
    await(manager().restoreSession());
    EXPECT_TRUE(log.text().isEmpty());
    await(std::move(first));
    // One read for two calls: the second returned without touching the store.
    EXPECT_EQ(store->callCount(QStringLiteral("read")), 1);
}

TEST_F(AuthManagerTest, SignOutWhileSignedOutStillRunsEveryStep)
{
    const QUuid generation = manager().credentialGeneration();
    LogCapture log;
    manager().signOut();
    EXPECT_EQ(signOutHookCalls, 1);
    EXPECT_EQ(signOutHookToken, std::nullopt);
    // The generation changes even with no session to end, so whatever was started under the old
    // one can be told apart.
    EXPECT_NE(manager().credentialGeneration(), generation);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[INFO] [auth] Signing out and clearing tokens.")).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return store->isIdle(); }));
    // The removal is requested without first checking whether anything is stored.
    EXPECT_EQ(store->calls(), QStringList{QStringLiteral("remove:refresh_token")});
}

TEST_F(AuthManagerTest, NothingRefreshesAfterASignOutWhileTheKeyringStillHoldsTheToken)
{
    signInByRefresh();
    const int grantsBefore = tokenRequests();
    // Keeps the token in the store well past the sign-out. Only the manager's own knowledge that
    // it signed out can refuse the callers below; an empty store cannot do it for them.
    store->delayRemovals(1500);
    // Callers in the same turn as the sign-out: one told of it, one right after it.
    std::optional<QCoro::Task<QString>> toldOfSignOut;
    QObject::connect(&manager(), &AuthManager::isAuthenticatedChanged, &manager(), [&](bool signedIn) {
        // The later login signals true, and without this check it would start another call.
        if (!signedIn)
            toldOfSignOut.emplace(manager().validAccessToken());
    });
    manager().signOut();
    auto rightAfter = manager().validAccessToken();
    // The handler has run by the time signOut() returns, so the task must exist here.
    ASSERT_TRUE(toldOfSignOut);
    EXPECT_EQ(authErrorKind(failureOf(std::move(*toldOfSignOut))), AuthError::Kind::MissingRefreshToken);
    EXPECT_EQ(authErrorKind(failureOf(std::move(rightAfter))), AuthError::Kind::MissingRefreshToken);
    // The keyring still holds the token here, and a later caller is refused all the same.
    ASSERT_TRUE(store->value(account));
    EXPECT_EQ(authErrorKind(failureOf(manager().refreshAccessToken(true))), AuthError::Kind::MissingRefreshToken);
    EXPECT_TRUE(waitUntil([&] { return !store->value(account); }));
    EXPECT_EQ(tokenRequests(), grantsBefore);
    EXPECT_FALSE(manager().isAuthenticated());
    EXPECT_FALSE(manager().isRefreshing());

    // The next sign-in works.
    await(manager().login());
    EXPECT_TRUE(manager().isAuthenticated());
    EXPECT_EQ(manager().accessToken(), server.oauth().lastAccessToken());
}

TEST_F(AuthManagerTest, SignOutCallsTheHookWithTheTokenBeforeClearing)
{
    signInByRefresh();
    // A copy, as the manager's own token is gone after the sign-out.
    const auto token = manager().accessToken();
    bool wasAuthenticatedInHook = false;
    // Takes the place of the fixture's hook, so it has to record the token itself.
    manager().setOnWillSignOut([&](const std::optional<QString> &given) {
        signOutHookToken = given;
        // Asked from within the hook: the session is still whole here, which lets the hook use the
        // token before it is cleared.
        wasAuthenticatedInHook = manager().isAuthenticated();
    });
    manager().signOut();
    EXPECT_EQ(signOutHookToken, token);
    EXPECT_TRUE(wasAuthenticatedInHook);
    EXPECT_FALSE(manager().isAuthenticated());
    EXPECT_FALSE(manager().accessToken());
    EXPECT_FALSE(manager().accessTokenExpiry());
    EXPECT_FALSE(manager().searchKey());
}

TEST_F(AuthManagerTest, CancelLoginWithoutALoginDoesNothing)
{
    const QUuid generation = manager().credentialGeneration();
    LogCapture log;
    manager().cancelLogin();
    // An unchanged generation matters here: a new one would make work in progress look as if it
    // belonged to an ended session.
    EXPECT_EQ(manager().credentialGeneration(), generation);
    EXPECT_TRUE(log.text().isEmpty());
    EXPECT_TRUE(store->calls().isEmpty());
}
