#include "standin/standinoauth.h"

#include "standin/secretledger.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QUrl>

namespace quendel::standin {

namespace {

QString randomToken(const char *prefix)
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(prefix)
           + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

Reply oauthError(int status, const char *error, const QString &description)
{
    return Reply::json(status, {{"error", error}, {"error_description", description.toStdString()}})
        .withHeader("Cache-Control", "no-store");
}

Reply unknownClient()
{
    return oauthError(401, "invalid_client", QStringLiteral("Unknown client"));
}

// Form or query items as a map; false when a name repeats (RFC 6749, section 3.1).
bool uniqueItems(const QList<QPair<QString, QString>> &items, QHash<QString, QString> *map)
{
    for (const auto &[name, value] : items) {
        if (map->contains(name))
            return false;
        map->insert(name, value);
    }
    return true;
}

// A native app's redirect goes to its own loopback listener (RFC 8252); anything else would make
// the authorize page an open redirect.
bool isLoopbackRedirect(const QString &redirectUri)
{
    const QUrl url(redirectUri, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("http")
           && (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"))
           && url.port() > 0 && !url.hasFragment();
}

QByteArray queryComponent(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

// RFC 7636, section 4.1: 43 to 128 characters of [A-Za-z0-9-._~].
bool isWellFormedVerifier(const QString &verifier)
{
    if (verifier.size() < 43 || verifier.size() > 128)
        return false;
    for (QChar c : verifier) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                             || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                             || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('~');
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

QString pkceChallenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void StandinOAuth::setClientId(const QString &clientId)
{
    QMutexLocker lock(&m_mutex);
    m_clientId = clientId;
}

void StandinOAuth::setAccessTokenLifetime(int seconds)
{
    QMutexLocker lock(&m_mutex);
    m_lifetime = seconds;
}

void StandinOAuth::setRotateRefreshTokens(bool rotate)
{
    QMutexLocker lock(&m_mutex);
    m_rotate = rotate;
}

void StandinOAuth::setIssueSearchKey(bool issue)
{
    QMutexLocker lock(&m_mutex);
    m_issueSearchKey = issue;
}

Reply StandinOAuth::authorize(const RecordedRequest &request)
{
    QHash<QString, QString> query;
    if (!uniqueItems(request.queryItems(), &query))
        return Reply::html(400, "<!doctype html><p>Repeated parameter.</p>");
    const QString redirectUri = query.value(QStringLiteral("redirect_uri"));
    QMutexLocker lock(&m_mutex);
    if (query.value(QStringLiteral("client_id")) != m_clientId)
        return Reply::html(400, "<!doctype html><p>Unknown client.</p>");
    if (!isLoopbackRedirect(redirectUri))
        return Reply::html(400, "<!doctype html><p>Invalid redirect address.</p>");

    QByteArray location = redirectUri.toUtf8() + (redirectUri.contains(QLatin1Char('?')) ? '&' : '?');
    const QString challenge = query.value(QStringLiteral("code_challenge"));
    if (query.value(QStringLiteral("response_type")) != QLatin1String("code")) {
        location += "error=unsupported_response_type";
    } else if (challenge.isEmpty() || query.value(QStringLiteral("code_challenge_method")) != QLatin1String("S256")) {
        location += "error=invalid_request&error_description="
                    + queryComponent(QStringLiteral("PKCE with S256 is required"));
    } else {
        const QString code = randomToken("code_");
        m_pendingCodes.insert(code, PendingCode{m_clientId, redirectUri, challenge});
        m_codes.append(code);
        recordSecret(code);
        location += "code=" + queryComponent(code);
    }
    if (query.contains(QStringLiteral("state")))
        location += "&state=" + queryComponent(query.value(QStringLiteral("state")));
    return Reply::redirect(location).withHeader("Cache-Control", "no-store");
}

Reply StandinOAuth::token(const RecordedRequest &request)
{
    if (!request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        return oauthError(400, "invalid_request", QStringLiteral("Expected a form-encoded body"));
    QHash<QString, QString> form;
    if (!uniqueItems(request.formItems(), &form))
        return oauthError(400, "invalid_request", QStringLiteral("Repeated parameter"));
    const QString grantType = form.value(QStringLiteral("grant_type"));
    QMutexLocker lock(&m_mutex);
    if (grantType == QLatin1String("authorization_code"))
        return codeGrant(form);
    if (grantType == QLatin1String("refresh_token"))
        return refreshGrant(form);
    if (grantType.isEmpty())
        return oauthError(400, "invalid_request", QStringLiteral("Missing grant_type"));
    return oauthError(400, "unsupported_grant_type", grantType);
}

Reply StandinOAuth::codeGrant(const QHash<QString, QString> &form)
{
    const QString verifier = form.value(QStringLiteral("code_verifier"));
    if (!verifier.isEmpty())
        m_verifiers.append(verifier);
    // The application makes the verifier; codes and refresh tokens worth keeping were issued here.
    if (isWellFormedVerifier(verifier))
        recordSecret(verifier);
    // A code is good for one attempt, whatever its outcome.
    const auto pending = m_pendingCodes.constFind(form.value(QStringLiteral("code")));
    if (pending == m_pendingCodes.constEnd())
        return oauthError(400, "invalid_grant", QStringLiteral("Unknown or used authorization code"));
    const PendingCode code = *pending;
    m_pendingCodes.erase(pending);
    if (form.value(QStringLiteral("client_id")) != m_clientId)
        return unknownClient();
    if (code.clientId != form.value(QStringLiteral("client_id")))
        return oauthError(400, "invalid_grant", QStringLiteral("Code issued to another client"));
    if (code.redirectUri != form.value(QStringLiteral("redirect_uri")))
        return oauthError(400, "invalid_grant", QStringLiteral("redirect_uri differs from the authorization request"));
    if (!isWellFormedVerifier(verifier) || pkceChallenge(verifier) != code.codeChallenge)
        return oauthError(400, "invalid_grant", QStringLiteral("PKCE verification failed"));
    return tokenReply(true);
}

Reply StandinOAuth::refreshGrant(const QHash<QString, QString> &form)
{
    if (form.value(QStringLiteral("client_id")) != m_clientId)
        return unknownClient();
    const QString refreshToken = form.value(QStringLiteral("refresh_token"));
    if (!m_liveRefreshTokens.contains(refreshToken))
        return oauthError(400, "invalid_grant", QStringLiteral("Unknown or retired refresh token"));
    if (m_rotate)
        m_liveRefreshTokens.remove(refreshToken);
    return tokenReply(m_rotate);
}

Reply StandinOAuth::tokenReply(bool withRefreshToken)
{
    const QString accessToken = randomToken("at_");
    m_liveAccessTokens.insert(accessToken);
    m_accessTokens.append(accessToken);
    recordSecret(accessToken);
    nlohmann::json body = {
        {"access_token", accessToken.toStdString()},
        {"token_type", "Bearer"},
        {"expires_in", m_lifetime},
    };
    if (withRefreshToken) {
        const QString refreshToken = randomToken("rt_");
        m_liveRefreshTokens.insert(refreshToken);
        m_refreshTokens.append(refreshToken);
        recordSecret(refreshToken);
        body["refresh_token"] = refreshToken.toStdString();
    }
    if (m_issueSearchKey) {
        const QString searchKey = randomToken("sk_");
        m_searchKeys.append(searchKey);
        recordSecret(searchKey);
        body["search_key"] = searchKey.toStdString();
    }
    return Reply::json(200, body).withHeader("Cache-Control", "no-store");
}

Reply StandinOAuth::landingPage(const RecordedRequest &)
{
    return Reply::html(200, "<!doctype html>\n<html>\n  <head><meta charset=\"utf-8\"><title>Signed in</title></head>\n"
                            "  <body><h1>You are signed in.</h1><p>You can return to Quendel.</p></body>\n</html>");
}

QString StandinOAuth::mintRefreshToken()
{
    QMutexLocker lock(&m_mutex);
    const QString refreshToken = randomToken("rt_");
    m_liveRefreshTokens.insert(refreshToken);
    m_refreshTokens.append(refreshToken);
    recordSecret(refreshToken);
    return refreshToken;
}

bool StandinOAuth::isAuthorized(const RecordedRequest &request) const
{
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer "))
        return false;
    QMutexLocker lock(&m_mutex);
    return m_liveAccessTokens.contains(QString::fromUtf8(authorization.mid(7)));
}

void StandinOAuth::revokeAccessTokens()
{
    QMutexLocker lock(&m_mutex);
    m_liveAccessTokens.clear();
}

QStringList StandinOAuth::issuedCodes() const
{
    return locked(m_codes);
}

QStringList StandinOAuth::issuedAccessTokens() const
{
    return locked(m_accessTokens);
}

QStringList StandinOAuth::issuedRefreshTokens() const
{
    return locked(m_refreshTokens);
}

QStringList StandinOAuth::issuedSearchKeys() const
{
    return locked(m_searchKeys);
}

QStringList StandinOAuth::receivedCodeVerifiers() const
{
    return locked(m_verifiers);
}

QStringList StandinOAuth::secrets() const
{
    QMutexLocker lock(&m_mutex);
    return m_codes + m_accessTokens + m_refreshTokens + m_searchKeys + m_verifiers;
}

QString StandinOAuth::lastAccessToken() const
{
    const QStringList tokens = locked(m_accessTokens);
    return tokens.isEmpty() ? QString() : tokens.last();
}

QString StandinOAuth::lastRefreshToken() const
{
    const QStringList tokens = locked(m_refreshTokens);
    return tokens.isEmpty() ? QString() : tokens.last();
}

} // namespace quendel::standin
