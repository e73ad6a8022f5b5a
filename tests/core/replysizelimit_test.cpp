// A body read up to a limit, from the stand-in over HTTP: what arrives whole, how much a sender past
// the limit leaves in memory, what a compressed body inflates to, and a transfer's overall deadline.

#include "core/replydeadline.h"
#include "core/replysizelimit.h"
#include "peakmemory.h"
#include "standin/hostilereplies.h"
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
    bool unreadable = false;
};

QByteArray numberedLines(qsizetype size)
{
    QByteArray body;
    for (int i = 0; body.size() < size; ++i)
        body += "line " + QByteArray::number(i) + '\n';
    return body;
}

class ReplySizeLimitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QNetworkRequest request(const char *path) const
    {
        QNetworkRequest request(QUrl(server.baseUrl().toString() + QLatin1String(path)));
        ReplySizeLimit::prepare(request);
        return request;
    }

    Collected collect(const char *path, const QByteArray &method = "GET")
    {
        std::unique_ptr<QNetworkReply> reply(method == "GET" ? network.get(request(path))
                                                             : network.sendCustomRequest(request(path), method, "{}"));
        ReplySizeLimit limit(reply.get(), limitBytes);
        limit.collectBody();
        EXPECT_TRUE(test::waitUntil([&] { return limit.isWhole(); }, std::chrono::seconds(30)));
        return {limit.exceeded(), limit.body(), limit.unreadable()};
    }

    standin::StandinServer server;
    QNetworkAccessManager network;
};

TEST_F(ReplySizeLimitTest, ABodyLargerThanTheReadBufferArrivesWholeWithinTheLimit)
{
    const QByteArray body = numberedLines(3 * 1024 * 1024);
    server.on("GET", "/whole", Reply::text(200, body, "text/plain"));

    const Collected collected = collect("/whole");
    EXPECT_FALSE(collected.exceeded);
    EXPECT_EQ(collected.body, body);
}

TEST_F(ReplySizeLimitTest, ASenderThatNeverStopsLeavesLittleMoreThanTheLimitInMemory)
{
    // A POST's too: Qt's network thread takes the read buffer's size only once its transfer has
    // started, and reads the socket without bound when it missed it.
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
        SCOPED_TRACE(method.constData());
        server.on(method, "/endless", Reply::endless("endless ", "text/plain"));
        test::resetPeakMemory();
        const qint64 before = test::peakMemoryBytes();

        const Collected collected = collect("/endless", method);
        EXPECT_TRUE(collected.exceeded);
        // Beyond the limit at most the read that passed it.
        EXPECT_LE(collected.body.size(), limitBytes + 2 * 1024 * 1024) << collected.body.size();
        EXPECT_LE(test::peakMemoryBytes() - before, test::peakMemoryBound(2 * limitBytes + 16 * 1024 * 1024));
    }
}

TEST_F(ReplySizeLimitTest, AnAnnouncedLengthPastTheLimitStopsBeforeTheBody)
{
    server.on("GET", "/announced", Reply::text(200, "small", "text/plain").withHeader("Content-Length", QByteArray::number(limitBytes + 1)));

    const Collected collected = collect("/announced");
    EXPECT_TRUE(collected.exceeded);
    EXPECT_LE(collected.body.size(), 5);
}

TEST_F(ReplySizeLimitTest, ACompressedBodyIsInflatedHereWhole)
{
    const QByteArray body = numberedLines(3 * 1024 * 1024);
    server.on("GET", "/compressed", standin::gzipped(body, "text/plain"));

    const Collected collected = collect("/compressed");
    EXPECT_FALSE(collected.exceeded);
    EXPECT_FALSE(collected.unreadable);
    EXPECT_EQ(collected.body, body);
}

TEST_F(ReplySizeLimitTest, ACompressedBodyThatInflatesPastTheLimitIsStoppedThere)
{
    // A few hundred kilobytes on the wire, each read of which the network code would inflate whole.
    server.on("GET", "/bomb", standin::compressedBomb(16 * limitBytes));
    test::resetPeakMemory();
    const qint64 before = test::peakMemoryBytes();

    const Collected collected = collect("/bomb");
    EXPECT_TRUE(collected.exceeded);
    EXPECT_LE(collected.body.size(), limitBytes);
    // The limit, the read that passed it and a little noise of the test's own.
    EXPECT_LE(test::peakMemoryBytes() - before, test::peakMemoryBound(limitBytes + 2 * 1024 * 1024));
}

TEST_F(ReplySizeLimitTest, BodiesThatCannotBeInflatedAreUnreadable)
{
    Reply cut = standin::gzipped(numberedLines(100'000), "text/plain");
    cut.body.chop(100);
    const struct {
        const char *name;
        Reply reply;
    } cases[] = {
        {"cut off", cut},
        {"not compressed at all", Reply::text(200, "plain text").withHeader("Content-Encoding", "gzip")},
        {"an encoding not asked for", Reply::text(200, "plain text").withHeader("Content-Encoding", "br")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.once("GET", "/unreadable", c.reply);
        EXPECT_TRUE(collect("/unreadable").unreadable);
    }
}

TEST_F(ReplySizeLimitTest, AStreamedBodyReachesItsSinkInPiecesNoLargerThanARead)
{
    const QByteArray body = numberedLines(3 * 1024 * 1024);
    server.on("GET", "/compressed", standin::gzipped(body, "text/plain"));
    std::unique_ptr<QNetworkReply> reply(network.get(request("/compressed")));
    ReplySizeLimit limit(reply.get(), limitBytes);
    QByteArray received;
    qsizetype largestPiece = 0;
    limit.streamBody([&](QByteArrayView piece) {
        received.append(piece);
        largestPiece = std::max(largestPiece, piece.size());
        return true;
    });
    ASSERT_TRUE(test::waitUntil([&] { return limit.isWhole(); }, std::chrono::seconds(30)));

    EXPECT_EQ(received, body);
    EXPECT_LE(largestPiece, ReplySizeLimit::readBytes);
}

TEST_F(ReplySizeLimitTest, ADripIsEndedAtItsDeadlineButAQuickReplyIsNot)
{
    server.on("GET", "/drip", standin::dripping("x", std::chrono::milliseconds(100)));
    server.on("GET", "/quick", Reply::text(200, "done"));

    std::unique_ptr<QNetworkReply> dripping(network.get(request("/drip")));
    const ReplyDeadline dripDeadline(dripping.get(), std::chrono::milliseconds(600));
    std::unique_ptr<QNetworkReply> quick(network.get(request("/quick")));
    const ReplyDeadline quickDeadline(quick.get(), std::chrono::milliseconds(600));
    ASSERT_TRUE(test::waitUntil([&] { return dripping->isFinished() && quick->isFinished(); }, std::chrono::seconds(10)));
    test::waitUntil([] { return false; }, std::chrono::milliseconds(800));

    EXPECT_TRUE(dripDeadline.passed());
    EXPECT_EQ(dripping->error(), QNetworkReply::OperationCanceledError);
    EXPECT_FALSE(quickDeadline.passed());
    EXPECT_EQ(quick->readAll(), "done");
}

} // namespace
} // namespace quendel
