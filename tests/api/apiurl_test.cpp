#include "api/apierror.h"
#include "api/apiurl.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

const QUrl base(QStringLiteral("https://api.example.test/v1"));

QString target(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

TEST(APIURLTest, IdentifierIsOneEscapedSegment)
{
    EXPECT_EQ(pathSegment(QStringLiteral("a/b")), QStringLiteral("a%2Fb"));
    EXPECT_EQ(pathSegment(QStringLiteral("x?y#z")), QStringLiteral("x%3Fy%23z"));
    EXPECT_EQ(pathSegment(QStringLiteral("50%")), QStringLiteral("50%25"));
    EXPECT_EQ(pathSegment(QStringLiteral("ä b")), QStringLiteral("%C3%A4%20b"));
    EXPECT_EQ(pathSegment(QStringLiteral("...")), QStringLiteral("..."));
    EXPECT_EQ(pathSegment(QStringLiteral("A-1_b.c~")), QStringLiteral("A-1_b.c~"));
}

TEST(APIURLTest, DotAndEmptyIdentifiersAreRefused)
{
    for (const QString &identifier : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        try {
            pathSegment(identifier);
            ADD_FAILURE() << "accepted " << identifier.toStdString();
        } catch (const APIError &error) {
            EXPECT_EQ(error.kind(), APIError::Kind::InvalidResponse);
        }
    }
}

TEST(APIURLTest, PathIsAppendedUnderTheBasePath)
{
    EXPECT_EQ(target(requestURL(base, QStringLiteral("calendar/events"), {})),
              QStringLiteral("https://api.example.test/v1/calendar/events"));
    EXPECT_EQ(target(requestURL(QUrl(QStringLiteral("https://api.example.test/v1/")), QStringLiteral("healthcheck"), {})),
              QStringLiteral("https://api.example.test/v1/healthcheck"));
    // Escapes made by pathSegment survive; characters a path may not hold are escaped.
    EXPECT_EQ(target(requestURL(base, QStringLiteral("items/") + pathSegment(QStringLiteral("a/b")) + QStringLiteral("/x y?#"), {})),
              QStringLiteral("https://api.example.test/v1/items/a%2Fb/x%20y%3F%23"));
}

TEST(APIURLTest, DotSegmentsInThePathAreRefused)
{
    for (const char *path : {"items/../settings", "items/./x", "items/%2e%2E", ".."}) {
        EXPECT_THROW(requestURL(base, QString::fromLatin1(path), {}), APIError) << path;
    }
}

TEST(APIURLTest, QueryIsFullyEncodedAndOnlyPresentWithItems)
{
    EXPECT_FALSE(requestURL(base, QStringLiteral("search"), {}).hasQuery());
    const QUrl url = requestURL(base, QStringLiteral("search"),
                                {{QStringLiteral("q"), QStringLiteral("C++ & =?#/")},
                                 {QStringLiteral("flag"), std::nullopt},
                                 {QStringLiteral("a b"), QStringLiteral("")}});
    EXPECT_EQ(url.query(QUrl::FullyEncoded), QStringLiteral("q=C%2B%2B%20%26%20%3D%3F%23%2F&flag&a%20b="));
}

} // namespace
