#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/apilogger.h"
#include "api/faketokenprovider.h"
#include "api/json/json.h"
#include "api/logredaction.h"
#include "support/taskfailure.h"
#include "logcapture.h"
#include "standin/standinserver.h"

#include <QNetworkRequest>
#include <gtest/gtest.h>

using namespace quendel;
using quendel::standin::Reply;

namespace {

TEST(APILoggerTest, QueryValuesOfSensitiveNamesAndAddressesAreHidden)
{
    const QueryItems items{{QStringLiteral("page"), QStringLiteral("2")},
                           {QStringLiteral("q"), QStringLiteral("x")},
                           {QStringLiteral("page_token"), QStringLiteral("t")}};
    EXPECT_EQ(APILogger::pathDescription(QStringLiteral("transcripts"), items),
              QStringLiteral("transcripts?page=2&q=x&page_token=<redacted>"));
    EXPECT_EQ(APILogger::pathDescription(QStringLiteral("a"), {{QStringLiteral("next"), QStringLiteral("HTTPS://x.test/")},
                                                               {QStringLiteral("q"), QStringLiteral("C++")},
                                                               {QStringLiteral("bare"), std::nullopt}}),
              QStringLiteral("a?next=<redacted>&q=C%2B%2B&bare"));
    EXPECT_EQ(APILogger::pathDescription(QStringLiteral("a"), {}), QStringLiteral("a"));
}

TEST(APILoggerTest, SensitiveKeys)
{
    for (const char *name : {"Authorization", "access_token", "refreshToken", "api_key", "client_secret", "PASSWORD",
                             "x_signature", "code", "code_verifier"})
        EXPECT_TRUE(isSensitiveKey(QString::fromLatin1(name))) << name;
    for (const char *name : {"page", "tokens", "keyboard", "uuid", "author"})
        EXPECT_FALSE(isSensitiveKey(QString::fromLatin1(name))) << name;
}

TEST(APILoggerTest, BodyRedactionHidesSecretsAndAddressesOnly)
{
    EXPECT_EQ(redactLoggedBody(R"({"url":"https://bucket.test/p?X-Sig=abc","part":1})"),
              QByteArray(R"({"part":1,"url":"<redacted>"})"));
    EXPECT_EQ(redactLoggedBody(R"({"device_token":{"a":1},"list":[{"b":"http://x"},"plain"]})"),
              QByteArray(R"({"device_token":"<redacted>","list":[{"b":"<redacted>"},"plain"]})"));
    // Nothing to hide: the bytes stay exactly as received, key order and spacing included.
    const QByteArray clean = R"({ "z": 1, "a": "text" })";
    EXPECT_EQ(redactLoggedBody(clean), clean);
    EXPECT_EQ(redactLoggedBody("<html>token=1</html>"), QByteArray("<html>token=1</html>"));
    EXPECT_EQ(redactLoggedBody(R"("https://x.test")"), QByteArray(R"("<redacted>")"));
}

TEST(APILoggerTest, BodyRedactionTable)
{
    const struct {
        QByteArray body;
        QByteArray logged;
    } cases[] = {
        // Of a key sent twice the last counts; a hidden value in the earlier one still forces the rewrite.
        {R"({"url":"https://signed.test/a","url":"x"})", R"({"url":"x"})"},
        {R"({"b":1,"a":{"api_key":7},"b":2})", R"({"a":{"api_key":"<redacted>"},"b":2})"},
        // Keys and address prefixes compare without regard to case; other texts keep their escapes.
        {R"({"Refresh_TOKEN":"t","note":"HTTPS://x","q":"a\"b\u00e9\n"})",
         "{\"Refresh_TOKEN\":\"<redacted>\",\"note\":\"<redacted>\",\"q\":\"a\\\"b\xc3\xa9\\n\"}"},
        // Numbers as the request writers write them.
        {R"([1.5,42.0,-7,18446744073709551615,1e30,"http://x"])", R"([1.5,42.0,-7,18446744073709551615,1e+30,"<redacted>"])"},
        {R"({"token":null,"list":[[],{}],"ok":true})", R"({"list":[[],{}],"ok":true,"token":"<redacted>"})"},
        {"[1, 2]", "[1, 2]"},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(redactLoggedBody(testCase.body), testCase.logged) << testCase.body.constData();
}

QByteArray nestedArrays(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

TEST(APILoggerTest, DeepNestingIsRedactedWithoutRecursion)
{
    const QByteArray deep = nestedArrays(45000);
    EXPECT_EQ(redactLoggedBody(deep), deep);
    const QByteArray redacted = redactLoggedBody(R"({"z_token":"s","deep":)" + deep + "}");
    EXPECT_EQ(redacted, R"({"deep":)" + deep + R"(,"z_token":"<redacted>"})");
}

// Records that accept any reply, and only an object.
struct AnyValue {
    static AnyValue decode(const JsonValue &) { return {}; }
};
struct AnObject {
    static AnObject decode(const JsonObject &) { return {}; }
};

TEST(APILoggerTest, DeeplyNestedRepliesAreLoggedAndHandledThroughTheClient)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    test::FakeTokenProvider tokens;
    APIClient client(tokens, server.serviceHosts());
    test::LogCapture log;
    const QByteArray deep = nestedArrays(45000);
    server.on("GET", "/v1/deep", Reply::text(200, deep, "application/json"));
    server.on("GET", "/v1/deep-object", Reply::text(200, deep, "application/json"));
    server.on("GET", "/v1/deep-failure",
              Reply::text(500, R"({"refresh_token":"deep-secret","detail":)" + deep + "}", "application/json"));

    APIRequest request;
    request.path = QStringLiteral("deep");
    EXPECT_EQ(test::failureOf(client.request<AnyValue>(request)), nullptr);
    request.path = QStringLiteral("deep-object");
    EXPECT_TRUE(test::errorAs<DecodingError>(test::failureOf(client.request<AnObject>(request))));
    request.path = QStringLiteral("deep-failure");
    const auto failure = test::errorAs<APIError>(test::failureOf(client.request<AnyValue>(request)));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 500);

    // The first 2048 bytes of the (redacted) body, then the truncation mark.
    const auto preview = [](const QString &head) { return head + QString(2048 - head.size(), u'[') + QStringLiteral(" (truncated)"); };
    const QStringList responses = log.linesContaining(QStringLiteral("Response /deep status=200"));
    ASSERT_EQ(responses.size(), 1);
    EXPECT_TRUE(responses[0].endsWith(QStringLiteral("body=") + preview(QString()))) << responses[0].right(80).toStdString();
    const QStringList failures = log.linesContaining(QStringLiteral("API /deep-failure failed with status 500"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].endsWith(QStringLiteral("Body: ") + preview(QStringLiteral(R"({"detail":)"))))
        << failures[0].right(80).toStdString();
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("deep-secret")));
}

TEST(APILoggerTest, BodyPreviewIsCutAt2048Bytes)
{
    const APILogger logger;
    EXPECT_EQ(logger.bodyPreview(QByteArray(2048, 'a')), QString(2048, QLatin1Char('a')));
    EXPECT_EQ(logger.bodyPreview(QByteArray(2049, 'a')), QString(2048, QLatin1Char('a')) + QStringLiteral(" (truncated)"));
    EXPECT_EQ(logger.bodyPreview(std::nullopt), QStringLiteral("<empty>"));
    EXPECT_EQ(logger.bodyPreview(QByteArray()), QStringLiteral("<empty>"));
    EXPECT_EQ(logger.bodyPreview(QByteArray("\xff\x01", 2)), QStringLiteral("<non-utf8 body>"));
    // A cut inside a two-byte character is not UTF-8.
    const QByteArray splitChar = QByteArray(2047, 'a') + "\xc3\xa4";
    EXPECT_EQ(logger.bodyPreview(splitChar), QStringLiteral("<non-utf8 body> (truncated)"));
}

TEST(APILoggerTest, HeadersAreRedactedSortedAndWrittenAsJson)
{
    const APILogger logger;
    const HeaderMap headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer secret")},
                            {QStringLiteral("Set-Cookie"), QStringLiteral("s=1")},
                            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                            {QStringLiteral("Accept"), QStringLiteral("*/*")}};
    EXPECT_EQ(APILogger::headersDescription(logger.redactHeaders(headers)),
              QStringLiteral(R"({"Accept":"*\/*","Authorization":"<redacted>","Content-Type":"application\/json","Set-Cookie":"<redacted>"})"));
    EXPECT_EQ(APILogger::headersDescription({}), QStringLiteral("<empty>"));
}

TEST(APILoggerTest, RequestLineBodies)
{
    const APILogger logger;
    QNetworkRequest request;
    EXPECT_EQ(logger.requestLine(request, "POST", QByteArray(R"({"a":1})"), QStringLiteral("things"), false),
              QStringLiteral(R"(POST /things headers=<empty> body={"a":1})"));
    EXPECT_EQ(logger.requestLine(request, "", std::nullopt, QStringLiteral("workspaces"), false),
              QStringLiteral("GET /workspaces headers=<empty> body=<empty>"));
    EXPECT_EQ(logger.requestLine(request, "POST", QByteArray("{}"), QStringLiteral("billing/portal"), false),
              QStringLiteral("POST /billing/portal headers=<empty> body=<account administration>"));
    EXPECT_EQ(logger.requestLine(request, "PUT", std::nullopt, QStringLiteral("billing/portal"), true),
              QStringLiteral("PUT /billing/portal headers=<empty> body=<streamed body>"));
}

TEST(APILoggerTest, ResponseAndFailureLines)
{
    const APILogger logger;
    const QList<QNetworkReply::RawHeaderPair> headers{{"Set-Cookie", "sid=1"}, {"Content-Length", "0"}};
    EXPECT_EQ(logger.responseLine(204, headers, {}, QStringLiteral("exports")),
              QStringLiteral(R"(Response /exports status=204 headers={"Content-Length":"0","Set-Cookie":"<redacted>"} body=<account administration>)"));
    EXPECT_EQ(logger.failureLine(500, "<html>oops</html>", QStringLiteral("things?q=1")),
              QStringLiteral("API /things?q=1 failed with status 500. Body: <html>oops</html>"));
    EXPECT_EQ(logger.failureLine(400, {}, QStringLiteral("calendars")),
              QStringLiteral("API /calendars failed with status 400. Body: <account administration>"));
}

TEST(APILoggerTest, AVeryLargeBodyIsToldByItsSizeWithoutItsSecrets)
{
    const APILogger logger;
    // Over the size that is parsed for redaction, a secret at its start must not reach the preview.
    const QByteArray body = R"({"access_token":"secret-at-the-start","items":[)" + QByteArray(1024 * 1024, ' ') + "]}";
    const QString line = logger.responseLine(200, {}, body, QStringLiteral("things"));
    EXPECT_FALSE(line.contains(QStringLiteral("secret-at-the-start"))) << line.left(200).toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("body=<%1 bytes, not shown>").arg(body.size()))) << line.right(80).toStdString();
    EXPECT_TRUE(logger.failureLine(500, body, QStringLiteral("things")).endsWith(QStringLiteral(" bytes, not shown>")));
}

} // namespace
