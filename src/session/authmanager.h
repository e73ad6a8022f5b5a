#pragma once

#include "api/accesstokenproviding.h"
#include "core/cancellationtoken.h"
#include "session/authconfiguration.h"
#include "session/oauthcallbackpayload.h"
#include "session/tokenendpoint.h"
#include "session/tokenresponse.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

class AuthCredentialStore;
class Clock;
class LocalOAuthListener;

/// The signed-in session: browser sign-in with PKCE, valid access tokens with one shared refresh,
/// the refresh token in the credential store, restore at launch, and sign-out. Main thread.
///
/// Two identifiers keep ended work from landing: `credentialGeneration` changes at every sign-out
/// and cancelled sign-in, and every step that writes token state compares it after each wait;
/// `currentLoginID` names the one sign-in that may still publish.
class AuthManager : public QObject, public AccessTokenProviding {
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoginInProgress READ isLoginInProgress NOTIFY isLoginInProgressChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    /// Opens an address in the user's browser; false when it could not.
    using BrowserOpener = std::function<bool(const QUrl &address)>;
    /// Told the access token (if any) at the start of every sign-out; must return without waiting.
    using SignOutHook = std::function<void(const std::optional<QString> &accessToken)>;

    static constexpr qint64 expiryMarginSeconds = 60;

    /// Without a store, the refresh token goes to the Secret Service under "io.tarnelo.Quendel.auth".
    /// The browser opener defaults to the desktop's (QDesktopServices).
    explicit AuthManager(AuthConfiguration configuration, std::shared_ptr<AuthCredentialStore> credentialStore = {},
                         Clock *clock = nullptr, QObject *parent = nullptr);
    ~AuthManager() override;

    bool isAuthenticated() const { return m_isAuthenticated; }
    bool isLoading() const { return m_isLoading; }
    bool isLoginInProgress() const { return m_isLoginInProgress; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString> &accessToken() const { return m_accessToken; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    const std::optional<QDateTime> &accessTokenExpiry() const { return m_accessTokenExpiry; }
    const std::optional<QString> &searchKey() const { return m_searchKey; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const AuthConfiguration &configuration() const { return m_configuration; }
    QUuid credentialGeneration() const { return m_credentialGeneration; }
    QUuid currentLoginID() const { return m_currentLoginID; }
    static QString refreshTokenAccount() { return QStringLiteral("refresh_token"); }

    void setOnWillSignOut(SignOutHook hook) { m_onWillSignOut = std::move(hook); }
    void setBrowserOpener(BrowserOpener opener) { m_openBrowser = std::move(opener); }

    /// The access token while it has more than a minute left, else the one a refresh yields.
    QCoro::Task<QString> validAccessToken() override;
    /// Refreshes with the refresh token (unless `force` is false and the token is still good). All
    /// callers that arrive while a refresh runs join it and get its one result. A refresh token the
    /// service rejects signs out and fails with `AuthError` InvalidRefreshToken.
    QCoro::Task<QString> refreshAccessToken(bool force) override;
    /// Brings back the session of the stored refresh token. Never fails: failures end signed out with
    /// `errorMessage` set, and the stored token stays for the next launch.
    QCoro::Task<void> restoreSession();
    /// Reaches the credential store ahead of `restoreSession`, while the launch builds its windows.
    void prepareRestore();
    /// Signs in through the browser. Never fails: the outcome shows in the published state.
    QCoro::Task<void> login();
    /// Calls the sign-out hook, clears every token, flag and message, and deletes the stored token.
    void signOut();
    /// Ends a waiting sign-in without a message. The stored refresh token is left alone.
    void cancelLogin();

    /// The address of the authorization page for one sign-in: `authorizeURL` with exactly the seven
    /// query items of an authorization-code request with PKCE. Throws `AuthError` InvalidAuthorizeURL.
    QUrl makeAuthorizeURL(const QString &state, const QString &codeChallenge, const QUrl &redirectURI) const;

    /// The authorization code of a redirect. The state is compared first, so nobody without it can
    /// end the sign-in or put text on the screen; then "error", then "code". Throws `AuthError`.
    static QString validateCallback(const QMap<QString, QString> &queryItems, const QString &expectedState);

Q_SIGNALS:
    void isAuthenticatedChanged(bool isAuthenticated);
    void isLoadingChanged(bool isLoading);
    void isLoginInProgressChanged(bool isLoginInProgress);
    void isRefreshingChanged(bool isRefreshing);
    void accessTokenChanged();
    void refreshTokenChanged();
    void accessTokenExpiryChanged();
    void searchKeyChanged();
    void errorMessageChanged();

private:
    struct RefreshFlight {
        QPromise<QString> promise;
        QFuture<QString> future;
    };

    bool isAccessTokenUsable() const;
    std::shared_ptr<RefreshFlight> startRefreshFlight();
    QCoro::Task<void> runRefreshFlight(std::shared_ptr<RefreshFlight> flight, QUuid generation,
                                       CancellationToken cancellation);
    QCoro::Task<QString> performRefresh(QUuid generation, CancellationToken cancellation);
    QCoro::Task<QString> currentRefreshToken(QUuid generation, CancellationToken cancellation);
    QCoro::Task<TokenResponse> exchangeRefreshToken(QString refreshToken, CancellationToken cancellation);
    QCoro::Task<void> applyTokenResponse(TokenResponse response, QUuid generation, CancellationToken cancellation);

    QCoro::Task<OAuthCallbackPayload> waitForCallback(std::shared_ptr<LocalOAuthListener> listener, double timeout);
    QCoro::Task<TokenResponse> exchangeAuthorizationCode(QString code, QString codeVerifier, QUrl redirectURI);
    void stopListenerIfCurrent(const std::shared_ptr<LocalOAuthListener> &listener);
    void stopListener();
    void endLogin(QUuid loginID, std::exception_ptr failure);
    /// Replaces the generation and cancels the work of the old one.
    void endGeneration();

    void setAuthenticated(bool value);
    void setLoading(bool value);
    void setLoginInProgress(bool value);
    void setRefreshing(bool value);
    void setAccessToken(std::optional<QString> value);
    void setRefreshToken(std::optional<QString> value);
    void setAccessTokenExpiry(std::optional<QDateTime> value);
    void setSearchKey(std::optional<QString> value);
    void setErrorMessage(std::optional<QString> value);

    bool m_isAuthenticated = false;
    /// Set by a sign-out until the next token response: the keyring's copy no longer counts.
    bool m_sessionEnded = false;
    bool m_isLoading = false;
    bool m_isLoginInProgress = false;
    bool m_isRefreshing = false;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    std::optional<QDateTime> m_accessTokenExpiry;
    std::optional<QString> m_searchKey;
    std::optional<QString> m_errorMessage;
    AuthConfiguration m_configuration;
    std::shared_ptr<AuthCredentialStore> m_credentialStore;
    Clock &m_clock;
    TokenEndpoint m_tokenEndpoint;
    std::shared_ptr<LocalOAuthListener> m_localListener;
    QUuid m_currentLoginID = QUuid::createUuid();
    std::shared_ptr<RefreshFlight> m_refreshFlight;
    QUuid m_credentialGeneration = QUuid::createUuid();
    /// Cancelled with each generation, so its transfers are aborted.
    ScopedCancellation m_generationCancellation;
    /// The in-memory refresh token still has to reach the store (its last save failed).
    bool m_refreshTokenSavePending = false;
    SignOutHook m_onWillSignOut;
    BrowserOpener m_openBrowser;
};

} // namespace quendel
