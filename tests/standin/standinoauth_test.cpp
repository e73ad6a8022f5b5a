#include "httpfetch.h"
#include "support/testsupport.h"

#include "standin/demoroutes.h"
#include "standin/standinserver.h"

#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace quendel::standin;
using quendel::test::encodedUrl;
using quendel::test::fetch;
using quendel::test::FetchResult;

namespace {

// A verifier and its S256 challenge, computed outside Qt.
constexpr const char *kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gXk-Ek4FE";
// Kept as fixed text so that the test of pkceChallenge compares against a value that function did
// not produce itself.
constexpr const char *kChallenge = "gexAVwbaU6qpjKC0KPozHLVZrQCb5pyMgAoEKMkKjVc";

QByteArray formBody(const QList<QPair<QByteArray, QByteArray>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += (body.isEmpty() ? "" : "&") + name + '=' + QUrl::toPercentEncoding(QString::fromUtf8(value));
    return body;
}

class StandinOAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installDemoRoutes(server);
        ASSERT_TRUE(server.listen());
        // Nothing has to listen on this port: fetch does not follow redirects, so the address is
        // only ever read back from the Location header.
        redirectUri = "http://127.0.0.1:49152/oauth-callback";
    }

    // The challenge and state go into the query unencoded, so callers must pass URL-safe text. The
    // redirect is encoded except for ":" and "/", which may stand in a query as they are.
    FetchResult authorize(const QByteArray &redirect, const QByteArray &challenge = kChallenge,
                          const QByteArray &state = "st-123")
    {
        const QByteArray query = "response_type=code&client_id=quendel.macos&redirect_uri="
                                 + QUrl::toPercentEncoding(QString::fromUtf8(redirect), ":/")
                                 + "&scope=basic&state=" + state + "&code_challenge=" + challenge
                                 + "&code_challenge_method=S256";
        return fetch(manager, "GET", encodedUrl(server.baseUrl(), "/oauth-app/?" + query));
    }

    // The code the authorize page handed back through its redirect.
    QByteArray authorizedCode()
    {
        // The checks here are EXPECT, since ASSERT returns without a value and cannot be used in a
        // function that returns one. A failed authorization therefore still reaches the caller,
        // usually as an empty code.
        const FetchResult result = authorize(redirectUri);
        EXPECT_EQ(result.status, 302);
        const QUrl location = QUrl::fromEncoded(result.location);
        EXPECT_EQ(location.toString(QUrl::RemoveQuery), QString::fromUtf8(redirectUri));
        const QUrlQuery query(location);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("state")), QStringLiteral("st-123"));
        return query.queryItemValue(QStringLiteral("code")).toUtf8();
    }

    FetchResult postToken(const QList<QPair<QByteArray, QByteArray>> &fields)
    {
        return fetch(manager, "POST", encodedUrl(server.baseUrl(), StandinOAuth::tokenPath), formBody(fields),
                     {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}});
    }

    // Sends redirectUri as it is at the time of the call, which lets a test authorize with one
    // address and exchange with another.
    FetchResult exchange(const QByteArray &code, const QByteArray &verifier = kVerifier,
                         const QByteArray &clientId = "quendel.macos")
    {
        return postToken({{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", redirectUri},
                          {"code_verifier", verifier}, {"client_id", clientId}});
    }

    FetchResult refresh(const QByteArray &refreshToken)
    {
        return postToken({{"grant_type", "refresh_token"}, {"refresh_token", refreshToken},
                          {"client_id", "quendel.macos"}});
    }

    // Parsing throws when the body is not JSON, so use this only on answers that are expected to
    // carry it.
    static nlohmann::json json(const FetchResult &result) { return nlohmann::json::parse(result.body.toStdString()); }

    StandinServer server;
    QNetworkAccessManager manager;
    QByteArray redirectUri;
};

TEST_F(StandinOAuthTest, CodeWithPkceThenRefreshRotation)
{
    // Establishes that the two constants belong together before the exchange below relies on them.
    EXPECT_EQ(pkceChallenge(QString::fromLatin1(kVerifier)), QString::fromLatin1(kChallenge));

    const QByteArray code = authorizedCode();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(server.oauth().issuedCodes(), QStringList{QString::fromUtf8(code)});

    const FetchResult tokens = exchange(code);
    ASSERT_EQ(tokens.status, 200) << tokens.body.constData();
    const nlohmann::json first = json(tokens);
    EXPECT_EQ(first["expires_in"], 3600);
    EXPECT_TRUE(first["search_key"].is_string());
    const QByteArray access = QByteArray::fromStdString(first["access_token"].get<std::string>());
    const QByteArray refreshToken = QByteArray::fromStdString(first["refresh_token"].get<std::string>());
    EXPECT_EQ(server.oauth().receivedCodeVerifiers(), QStringList{QString::fromLatin1(kVerifier)});
    EXPECT_TRUE(server.oauth().secrets().contains(QString::fromUtf8(access)));

    // The access token opens the demo routes; nothing else does.
    const QUrl health = encodedUrl(server.baseUrl(), "/v1/healthcheck");
    // The same request without the header comes first, so the 200 that follows can only be due to
    // the token.
    EXPECT_EQ(fetch(manager, "GET", health).status, 401);
    const FetchResult signedIn = fetch(manager, "GET", health, {}, {{"Authorization", "Bearer " + access}});
    EXPECT_EQ(signedIn.status, 200);
    EXPECT_EQ(json(signedIn), nlohmann::json({{"result", "ok"}}));

    // A code serves once.
    EXPECT_EQ(exchange(code).status, 400);

    // Rotation is on without being set here: the answer brings a new refresh token and the old one
    // stops working.
    const FetchResult rotated = refresh(refreshToken);
    ASSERT_EQ(rotated.status, 200);
    const QByteArray newRefreshToken = QByteArray::fromStdString(json(rotated)["refresh_token"].get<std::string>());
    EXPECT_NE(newRefreshToken, refreshToken);

    const FetchResult retired = refresh(refreshToken);
    EXPECT_EQ(retired.status, 400);
    EXPECT_EQ(json(retired)["error"], "invalid_grant");
    // Presenting the retired token must not take its successor down with it, so the new one is
    // tried after that failure.
    EXPECT_EQ(refresh(newRefreshToken).status, 200);
}

TEST_F(StandinOAuthTest, CodeExchangeRefusesWhatDoesNotMatchTheAuthorization)
{
    struct Case {
        const char *name;
        QByteArray verifier;
        QByteArray clientId;
        QByteArray redirect;
        int status;
        const char *error;
    };
    // Each row departs from a valid exchange in one respect. An empty redirect means that the
    // authorized one is sent. Only the wrong client is answered with 401; the other mismatches are
    // 400 with invalid_grant.
    const Case cases[] = {
        {"wrong verifier", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gXk-Ek4FX", "quendel.macos", {}, 400, "invalid_grant"},
        {"challenge sent as verifier", kChallenge, "quendel.macos", {}, 400, "invalid_grant"},
        {"other client", kVerifier, "someone.else", {}, 401, "invalid_client"},
        {"other redirect", kVerifier, "quendel.macos", "http://127.0.0.1:49153/oauth-callback", 400, "invalid_grant"},
    };
    for (const Case &c : cases) {
        // Every row needs a fresh code, because the row before has used its own up.
        const QByteArray code = authorizedCode();
        const QByteArray sentRedirect = redirectUri;
        if (!c.redirect.isEmpty())
            redirectUri = c.redirect;
        const FetchResult result = exchange(code, c.verifier, c.clientId);
        // Restored before the second exchange below, which must be correct in everything but the
        // spent code; otherwise its 400 could come from the redirect instead.
        redirectUri = sentRedirect;
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(json(result)["error"], c.error) << c.name;
        // A failed attempt uses the code up.
        EXPECT_EQ(exchange(code).status, 400) << c.name;
    }
    // Covers all rows at once: neither the mismatched attempts nor the repeats with correct values
    // issued an access token.
    EXPECT_TRUE(server.oauth().issuedAccessTokens().isEmpty());

    // The grant type is a known one, but the body is JSON rather than a form, and the endpoint
    // answers 400.
    const FetchResult notForm = fetch(manager, "POST", encodedUrl(server.baseUrl(), StandinOAuth::tokenPath),
                                      R"({"grant_type":"refresh_token"})", {{"Content-Type", "application/json"}});
    EXPECT_EQ(notForm.status, 400);
    EXPECT_EQ(postToken({{"grant_type", "password"}, {"client_id", "quendel.macos"}}).status, 400);
}

TEST_F(StandinOAuthTest, AuthorizeRedirectsOnlyToLoopbackAndReportsErrorsThere)
{
    // With a redirect address that is not loopback, the error is shown directly and no Location is
    // sent, so the browser is never led there.
    const FetchResult foreign = authorize("https://evil.example/oauth-callback");
    EXPECT_EQ(foreign.status, 400);
    EXPECT_TRUE(foreign.location.isEmpty());

    // Here the redirect address is acceptable, so the error travels to it in the query, together
    // with the state that lets the client match it to its request.
    const FetchResult noChallenge = authorize(redirectUri, "");
    ASSERT_EQ(noChallenge.status, 302);
    const QUrlQuery query(QUrl::fromEncoded(noChallenge.location));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("error")), QStringLiteral("invalid_request"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")), QStringLiteral("st-123"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("code")));

    const FetchResult landing = fetch(manager, "GET", encodedUrl(server.baseUrl(), StandinOAuth::landingPath));
    EXPECT_EQ(landing.status, 200);
    EXPECT_TRUE(landing.contentType.startsWith("text/html"));
}

TEST_F(StandinOAuthTest, RefreshWithoutRotationKeepsTheTokenAndUnknownTokensFail)
{
    // Both settings change what a refresh answer contains, so they are made before the first
    // request.
    server.oauth().setRotateRefreshTokens(false);
    server.oauth().setIssueSearchKey(false);
    // Minting the token directly in the server skips the authorize and exchange steps, which this
    // test does not need.
    const QByteArray stored = server.oauth().mintRefreshToken().toUtf8();

    const FetchResult first = refresh(stored);
    ASSERT_EQ(first.status, 200);
    EXPECT_FALSE(json(first).contains("refresh_token"));
    EXPECT_FALSE(json(first).contains("search_key"));
    // The first refresh returned no replacement, so the same token has to work again.
    EXPECT_EQ(refresh(stored).status, 200);
    EXPECT_EQ(json(refresh("rt_unknown"))["error"], "invalid_grant");
}

TEST_F(StandinOAuthTest, ScriptedTokenFailuresAndHoldsOverrideTheEndpoint)
{
    // A one-time route takes precedence over the installed token route, so this refresh gets the
    // 500 without reaching the real endpoint and the next request is free to be scripted anew.
    server.once("POST", StandinOAuth::tokenPath, Reply::json(500, {{"error", "server_error"}}));
    const QByteArray stored = server.oauth().mintRefreshToken().toUtf8();
    EXPECT_EQ(refresh(stored).status, 500);

    // Held, then answered by the real endpoint.
    auto gate = std::make_shared<Gate>();
    // The handler computes the genuine answer and only delays its delivery. It captures server and
    // gate by reference, so both must outlive the request.
    server.once("POST", StandinOAuth::tokenPath, [&](const RecordedRequest &request) {
        return server.oauth().token(request).heldBy(gate);
    });
    // Read before posting, since the refresh above has already been counted; waiting for one more
    // than this cannot be satisfied by that earlier request.
    const int before = server.requestCount();
    QNetworkReply *reply = manager.post(
        [&] {
            QNetworkRequest request(encodedUrl(server.baseUrl(), StandinOAuth::tokenPath));
            request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
            return request;
        }(),
        formBody({{"grant_type", "refresh_token"}, {"refresh_token", stored}, {"client_id", "quendel.macos"}}));
    ASSERT_TRUE(server.waitForRequests(before + 1));
    // The request being recorded does not yet mean that its answer has reached the gate, so this
    // is awaited separately before the reply is checked as unfinished.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_FALSE(reply->isFinished());
    gate->release();
    ASSERT_TRUE(quendel::test::waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    delete reply;
}

} // namespace
