// A body read into memory up to a limit, from the stand-in over HTTP: what arrives whole, and how much
// a sender past the limit leaves in memory.

#include "core/replysizelimit.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <memory>

namespace quendel {
namespace {

using standin::Reply;

constexpr qint64 limitBytes = 8 * 1024 * 1024;

struct Collected {
    bool exceeded = false;
    QByteArray body;
};

class ReplySizeLimitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    Collected collect(const char *path)
    {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.baseUrl().toString() + QLatin1String(path)))));
        ReplySizeLimit limit(reply.get(), limitBytes);
        limit.collectBody();
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(30)));
        return {limit.exceeded(), limit.body()};
    }

    standin::StandinServer server;
    QNetworkAccessManager network;
};

TEST_F(ReplySizeLimitTest, ABodyLargerThanTheReadBufferArrivesWholeWithinTheLimit)
{
    QByteArray body;
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i)
        body += "line " + QByteArray::number(i) + '\n';
    server.on("GET", "/whole", Reply::text(200, body, "text/plain"));

    const Collected collected = collect("/whole");
    EXPECT_FALSE(collected.exceeded);
    EXPECT_EQ(collected.body, body);
}

TEST_F(ReplySizeLimitTest, ASenderThatNeverStopsLeavesLittleMoreThanTheLimitInMemory)
{
    server.on("GET", "/endless", Reply::endless("endless ", "text/plain"));

    const Collected collected = collect("/endless");
    EXPECT_TRUE(collected.exceeded);
    // Beyond the limit at most the read that passed it.
    EXPECT_LE(collected.body.size(), limitBytes + 2 * 1024 * 1024) << collected.body.size();
}

TEST_F(ReplySizeLimitTest, AnAnnouncedLengthPastTheLimitStopsBeforeTheBody)
{
    server.on("GET", "/announced", Reply::text(200, "small", "text/plain").withHeader("Content-Length", QByteArray::number(limitBytes + 1)));

    const Collected collected = collect("/announced");
    EXPECT_TRUE(collected.exceeded);
    EXPECT_LE(collected.body.size(), 5);
}

} // namespace
} // namespace quendel
