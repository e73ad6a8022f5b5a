#pragma once

#include "standin/recordedrequest.h"
#include "standin/reply.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quendel::standin {

/// The stand-in's OAuth side: the authorize page (answers at once with a redirect carrying a code
/// and the caller's state), the token endpoint (authorization-code grant with an S256 PKCE check,
/// refresh grant with refresh-token rotation) and the landing page. It remembers every code, token
/// and verifier it issued or received, so a test can look for them in the logs. Thread-safe.
class StandinOAuth {
public:
    static constexpr const char *authorizePath = "/oauth-app/";
    static constexpr const char *tokenPath = "/v1/oauth/token";
    static constexpr const char *landingPath = "/auth-success";

    /// The client id both ends must carry (default "quendel.macos").
    void setClientId(const QString &clientId);
    /// "expires_in" of issued access tokens (default 3600).
    void setAccessTokenLifetime(int seconds);
    /// Whether a refresh grant issues a new refresh token and retires the old one (default true).
    void setRotateRefreshTokens(bool rotate);
    /// Whether token replies carry a "search_key" (default true).
    void setIssueSearchKey(bool issue);

    /// GET /oauth-app/: 302 to `redirect_uri` with `code` and `state`, or with `error` for a bad
    /// request; 400 without a redirect when the client or the loopback redirect address is wrong.
    Reply authorize(const RecordedRequest &request);
    /// POST /v1/oauth/token (form-encoded).
    Reply token(const RecordedRequest &request);
    /// GET /auth-success: the page the browser lands on after signing in.
    Reply landingPage(const RecordedRequest &request);

    /// A valid refresh token, as if left by an earlier sign-in (for restore tests).
    QString mintRefreshToken();
    /// Whether the request carries "Authorization: Bearer" with a live access token.
    bool isAuthorized(const RecordedRequest &request) const;
    /// Retires every access token issued so far, so the next call with one gets a 401.
    void revokeAccessTokens();

    QStringList issuedCodes() const;
    QStringList issuedAccessTokens() const;
    QStringList issuedRefreshTokens() const;
    QStringList issuedSearchKeys() const;
    QStringList receivedCodeVerifiers() const;
    /// Every code, token, key and verifier issued or received: what must never reach a log.
    QStringList secrets() const;
    QString lastAccessToken() const;
    QString lastRefreshToken() const;

private:
    struct PendingCode {
        QString clientId;
        QString redirectUri;
        QString codeChallenge;
    };

    Reply codeGrant(const QHash<QString, QString> &form);
    Reply refreshGrant(const QHash<QString, QString> &form);
    Reply tokenReply(bool withRefreshToken);
    QStringList locked(const QStringList &list) const
    {
        QMutexLocker lock(&m_mutex);
        return list;
    }

    mutable QMutex m_mutex;
    QString m_clientId = QStringLiteral("quendel.macos");
    int m_lifetime = 3600;
    bool m_rotate = true;
    bool m_issueSearchKey = true;
    QHash<QString, PendingCode> m_pendingCodes;
    QSet<QString> m_liveRefreshTokens;
    QSet<QString> m_liveAccessTokens;
    QStringList m_codes;
    QStringList m_accessTokens;
    QStringList m_refreshTokens;
    QStringList m_searchKeys;
    QStringList m_verifiers;
};

/// base64url without padding of SHA-256 of the verifier's UTF-8 bytes (RFC 7636, S256).
QString pkceChallenge(const QString &verifier);

} // namespace quendel::standin
