// A streamed reply read on a thread of its own: lines as they arrive, compressed bodies inflated or
// refused, a failed reply's first bytes, and limits that act where the bytes arrive, however long
// the main thread is held up.

#include "api/streamedreply.h"
#include "core/servicehosts.h"

#include "eventloopwatch.h"
#include "peakmemory.h"
#include "standin/hostilereplies.h"
#include "standin/replystream.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;
using standin::Reply;

namespace {

constexpr qint64 capBytes = 4 * 1024 * 1024;
/// What memory may grow by beyond the cap: one read, and the allocator's and the test's own noise.
constexpr qint64 slackBytes = 16 * 1024 * 1024;

class StreamedReplyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    std::unique_ptr<StreamedReply> post(const QByteArray &body = "{}")
    {
        QNetworkRequest request(ServiceHosts::join(server.baseUrl(), QStringLiteral("/stream")));
        request.setRawHeader("Content-Type", "application/json");
        StreamedReply::Limits limits;
        limits.maxBodyBytes = capBytes;
        limits.maxLineBytes = 1024 * 1024;
        limits.maxErrorBodyBytes = 100;
        return std::make_unique<StreamedReply>(request, "POST", body, limits);
    }

    /// Takes every line until the reply has ended.
    static QByteArrayList readToEnd(StreamedReply &reply)
    {
        QByteArrayList lines;
        EXPECT_TRUE(waitUntil([&] {
            while (const std::optional<QByteArray> line = reply.nextLine())
                lines.append(*line);
            return reply.end() != StreamedReply::End::Running;
        }));
        return lines;
    }

    standin::StandinServer server;
};

TEST_F(StreamedReplyTest, HandsOnLinesAsTheyArriveWithTheLastOneUnterminated)
{
    auto stream = std::make_shared<standin::ReplyStream>();
    server.once("POST", "/stream", Reply::streamed(stream, 200, "text/event-stream"));
    auto reply = post("question");
    ASSERT_TRUE(stream->waitUntilAttached());
    EXPECT_TRUE(waitUntil([&] { return reply->status() == 200; }));

    stream->write("data: one\r\nda");
    std::optional<QByteArray> line;
    ASSERT_TRUE(waitUntil([&] { return (line = reply->nextLine()).has_value(); }));
    EXPECT_EQ(*line, "data: one");
    stream->write("ta: two\n\nlast");
    stream->end();
    EXPECT_EQ(readToEnd(*reply), (QByteArrayList{"data: two", "", "last"}));
    EXPECT_EQ(reply->end(), StreamedReply::End::Complete);
    EXPECT_EQ(reply->finalStatus(), 200);
    EXPECT_FALSE(reply->failure());
    EXPECT_EQ(server.requests("POST", "/stream").first().body, "question");
}

TEST_F(StreamedReplyTest, ACompressedBodyIsInflatedOrRefused)
{
    server.once("POST", "/stream", standin::gzipped("data: a\ndata: b\n", "text/event-stream"));
    auto reply = post();
    EXPECT_EQ(readToEnd(*reply), (QByteArrayList{"data: a", "data: b"}));
    EXPECT_EQ(reply->end(), StreamedReply::End::Complete);

    // Labelled gzip, but no gzip data: never handed on as text.
    server.once("POST", "/stream",
                Reply::text(200, "data: raw bytes\n", "text/event-stream").withHeader("Content-Encoding", "gzip"));
    reply = post();
    EXPECT_TRUE(readToEnd(*reply).isEmpty());
    EXPECT_EQ(reply->end(), StreamedReply::End::Unreadable);
}

TEST_F(StreamedReplyTest, AFailedReplyKeepsOnlyTheFirstBytesOfItsBody)
{
    server.once("POST", "/stream", Reply::text(500, QByteArray(70'000, 'x') + "\n"));
    auto reply = post();
    EXPECT_TRUE(readToEnd(*reply).isEmpty()) << "a failed reply has no lines";
    EXPECT_EQ(reply->end(), StreamedReply::End::Complete);
    EXPECT_EQ(reply->finalStatus(), 500);
    EXPECT_EQ(reply->errorBody(), QByteArray(100, 'x'));
}

TEST_F(StreamedReplyTest, ABodyCutOffMidWayEndsWithTheTransfersFailure)
{
    auto stream = std::make_shared<standin::ReplyStream>();
    server.once("POST", "/stream", Reply::streamed(stream, 200, "text/event-stream"));
    auto reply = post();
    ASSERT_TRUE(stream->waitUntilAttached());
    stream->write("data: kept\npartial");
    stream->abort();
    EXPECT_EQ(readToEnd(*reply), QByteArrayList{"data: kept"});
    EXPECT_EQ(reply->end(), StreamedReply::End::Complete);
    EXPECT_TRUE(reply->failure());
}

TEST_F(StreamedReplyTest, AnEndlessStreamStopsAtTheCapWhileTheMainThreadIsHeldUp)
{
    server.on("POST", "/stream", Reply::endless("data: {\"delta\":\"word \"}\n\n", "text/event-stream"));
    resetPeakMemory();
    const qint64 before = peakMemoryBytes();
    auto reply = post();
    // The main thread does not come back to its event loop for a second: the stop happens on the
    // stream's own thread all the same.
    QThread::msleep(1000);
    QElapsedTimer sinceHeldUp;
    sinceHeldUp.start();
    EXPECT_TRUE(waitUntil([&] { return reply->end() == StreamedReply::End::TooLarge; }, 2s));
    EXPECT_LT(sinceHeldUp.elapsed(), 200) << "stopped while the main thread was held up";
    EXPECT_LE(peakMemoryBytes() - before, peakMemoryBound(capBytes + slackBytes));
    EXPECT_FALSE(reply->nextLine()) << "lines still waiting are dropped";
}

TEST_F(StreamedReplyTest, LinesComeInShortTurnsAndAStopEndsTheTransferAtOnce)
{
    auto stream = std::make_shared<standin::ReplyStream>();
    server.once("POST", "/stream", Reply::streamed(stream, 200, "text/event-stream"));
    auto reply = post();
    ASSERT_TRUE(stream->waitUntilAttached());
    stream->write(QByteArray("data: x\n").repeated(400'000));
    ASSERT_TRUE(waitUntil([&] { return reply->nextLine().has_value(); }));

    // Each turn takes lines for a few milliseconds, then the reply asks for the next turn.
    EventLoopWatch watch;
    int taken = 0;
    QObject::connect(reply.get(), &StreamedReply::changed, [&] {
        while (reply->nextLine())
            ++taken;
    });
    EXPECT_TRUE(waitUntil([&] { return taken == 400'000 - 1; }));
    EXPECT_LT(watch.longestBusyMs(), 50.0 * sanitizerSlowdown());

    bool woken = false;
    QObject::connect(reply.get(), &StreamedReply::changed, [&] { woken = true; });
    reply->abort();
    EXPECT_TRUE(waitUntil([&] { return woken; })) << "a waiter wakes after a stop";
    EXPECT_TRUE(stream->waitUntilClosed(2s)) << "the service sees the connection closed";
    stream->write("data: late\n");
    processEventsFor(50ms);
    EXPECT_FALSE(reply->nextLine());
}

} // namespace
