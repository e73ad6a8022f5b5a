#include "api/apilogger.h"
#include "api/logredaction.h"

#include <QNetworkRequest>
#include <gtest/gtest.h>

using namespace quendel;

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

} // namespace
