#include "httpfetch.h"
#include "support/testsupport.h"

#include "standin/standinserver.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using namespace quendel::standin;
using quendel::test::encodedUrl;
using quendel::test::fetch;
using quendel::test::waitUntil;
using namespace Qt::StringLiterals;

namespace {

class StandinServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QUrl url(const QByteArray &pathAndQuery) const { return encodedUrl(server.baseUrl(), pathAndQuery); }

    // Talks raw HTTP with blocking calls, which also shows that the server answers while this
    // thread does not run its event loop.
    QByteArray exchangeRaw(QTcpSocket &socket, const QByteArray &bytes, const QByteArray &untilText)
    {
        // Connects only when needed, so successive calls with one socket reuse its connection, as
        // the keep-alive test requires.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
            EXPECT_TRUE(socket.waitForConnected(5000));
        }
        socket.write(bytes);
        socket.waitForBytesWritten(5000);
        QByteArray answer;
        // An empty untilText skips reading altogether, for sending part of a request. Otherwise
        // reading ends once the text has arrived, the connection closes or nothing comes for five
        // seconds, and whatever was received is returned.
        while (!untilText.isEmpty() && !answer.contains(untilText) && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        return answer;
    }

    StandinServer server;
    QNetworkAccessManager manager;
};

TEST_F(StandinServerTest, RecordsTheRequestExactlyAsSent)
{
    // The {id} segment has to match "a%2Fb", whose encoded slash must not split it in two.
    server.on("POST", "/v1/items/{id}", Reply::json(201, {{"ok", true}}));

    const auto result = fetch(manager, "POST", url("/v1/items/a%2Fb?q=C%2B%2B&x=1+2&empty="),
                              R"({"name":"n"})", {{"Content-Type", "application/json"}, {"X-Extra", "yes"}});

    EXPECT_EQ(result.status, 201);
    EXPECT_EQ(result.body, R"({"ok":true})");
    ASSERT_EQ(server.requestCount(), 1);
    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    // The target keeps every escape as sent, while the accessors below decode: "a%2Fb" becomes
    // "a/b", "C%2B%2B" becomes "C++", and a bare plus in the query is a space, so "1+2" reads as
    // "1 2".
    EXPECT_EQ(request.target, "/v1/items/a%2Fb?q=C%2B%2B&x=1+2&empty=");
    EXPECT_EQ(request.rawPath, "/v1/items/a%2Fb");
    EXPECT_EQ(request.pathSegments(), (QStringList{u"v1"_s, u"items"_s, u"a/b"_s}));
    EXPECT_EQ(request.pathParams.value(QStringLiteral("id")), QStringLiteral("a/b"));
    EXPECT_EQ(request.queryValue(QStringLiteral("q")), QStringLiteral("C++"));
    EXPECT_EQ(request.queryValue(QStringLiteral("x")), QStringLiteral("1 2"));
    EXPECT_TRUE(request.hasQueryItem(QStringLiteral("empty")));
    // The header was sent as "X-Extra", so the lookup must ignore case.
    EXPECT_EQ(request.header("x-extra"), "yes");
    EXPECT_EQ(request.jsonBody(), nlohmann::json({{"name", "n"}}));
}

TEST_F(StandinServerTest, KeepsDotSegmentsAndReadsChunkedBodiesOnAKeptAliveConnection)
{
    // One socket serves the whole test, so the second request also shows that the server found the
    // exact end of the first.
    QTcpSocket socket;
    // The body arrives in pieces that cut through chunk sizes and data.
    const QList<QByteArray> pieces = {"POST /v1/a/../b HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r",
                                      "\nhel", "lo\r\n7;ext=1\r\n, wor", "ld\r\n0\r\n"};
    for (const QByteArray &piece : pieces) {
        exchangeRaw(socket, piece, {});
        // The pause makes it likely that the server reads each piece separately instead of getting
        // them joined by TCP.
        QThread::msleep(20);
    }
    // This last line break completes the chunked body: chunks of 5 and 7 bytes, "hello" and ",
    // world", then the zero chunk. The extension after the 7 is not part of the data. No route is
    // registered, hence the 404.
    const QByteArray first = exchangeRaw(socket, "\r\n", R"({"error":"not_found"})");
    EXPECT_TRUE(first.startsWith("HTTP/1.1 404 Not Found\r\n")) << first.constData();

    const QByteArray second = exchangeRaw(socket,
        "PUT /v1/upload HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", R"({"error":"not_found"})");
    EXPECT_TRUE(second.startsWith("HTTP/1.1 404")) << second.constData();

    ASSERT_TRUE(server.waitForRequests(2));
    const QList<RecordedRequest> requests = server.requests();
    // The dot segments must survive: a normalized path would read "/v1/b".
    EXPECT_EQ(requests.at(0).rawPath, "/v1/a/../b");
    EXPECT_EQ(requests.at(0).body, "hello, world");
    EXPECT_EQ(requests.at(1).method, "PUT");
    EXPECT_EQ(requests.at(1).body, "abc");
}

TEST_F(StandinServerTest, AnswersMalformedRequestsWith400AndCloses)
{
    QTcpSocket socket;
    const QByteArray answer = exchangeRaw(socket, "NONSENSE\r\n\r\n", "Bad Request");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request\r\n")) << answer.constData();
    EXPECT_TRUE(answer.contains("Connection: close\r\n"));
    // The close may already have been noticed while reading, and waitForDisconnected returns false
    // on an unconnected socket, so the state is checked first.
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(5000));
    // A request that could not be parsed is not recorded.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(StandinServerTest, HoldsAReplyUntilTheTestReleasesIt)
{
    auto gate = std::make_shared<Gate>();
    // The reply shares ownership of the gate, while the test keeps its own pointer to release it.
    server.on("GET", "/v1/slow", Reply::json(200, {{"done", true}}).heldBy(gate));

    QNetworkReply *reply = manager.get(QNetworkRequest(url("/v1/slow")));
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // Turns the event loop for a while so that an answer sent too early would be delivered;
    // without this, the unfinished reply below would prove nothing.
    quendel::test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(reply->isFinished());

    gate->release();
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->readAll(), R"({"done":true})");
    EXPECT_EQ(gate->heldCount(), 0);

    // A released gate lets later replies straight through.
    EXPECT_EQ(fetch(manager, "GET", url("/v1/slow")).status, 200);
    delete reply;
}

TEST_F(StandinServerTest, DelaysAReply)
{
    server.on("GET", "/v1/late", Reply::text(200, "late").delayedBy(std::chrono::milliseconds(300)));
    QElapsedTimer timer;
    // Started before the request, so the measured time includes the whole delay. Only the lower
    // bound is checked, because a busy machine may add to it.
    timer.start();
    const auto result = fetch(manager, "GET", url("/v1/late"));
    EXPECT_EQ(result.body, "late");
    EXPECT_GE(timer.elapsed(), 300);
}

TEST_F(StandinServerTest, ClosesTheConnectionWithoutAnswering)
{
    server.on("GET", "/v1/drop", Reply::closeConnection());
    const auto result = fetch(manager, "GET", url("/v1/drop"));
    EXPECT_EQ(result.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(result.status, 0);
    // At least one, not exactly one: QNetworkAccessManager may repeat a request whose connection
    // was closed without an answer.
    EXPECT_GE(server.requestCount(), 1);
}

TEST_F(StandinServerTest, StreamsServerSentEventsOneByOne)
{
    auto stream = std::make_shared<ReplyStream>();
    server.once("GET", "/v1/ask/stream", Reply::eventStream(stream));

    QNetworkReply *reply = manager.get(QNetworkRequest(url("/v1/ask/stream")));
    QByteArray received;
    // Collects the bytes as they come, since the reply stays open between events and its end
    // cannot be awaited.
    QObject::connect(reply, &QIODevice::readyRead, [&] { received += reply->readAll(); });
    // Waits until the server has tied the stream to the client's request, so the events that
    // follow go out on a live connection.
    ASSERT_TRUE(stream->waitUntilAttached());

    stream->writeEvent("{\"delta\":\"Hel\"}", "message", "1");
    // A blank line ends an event, so these two line breaks mean it has arrived in full.
    ASSERT_TRUE(waitUntil([&] { return received.endsWith("\n\n"); }));
    EXPECT_EQ(received, "event: message\nid: 1\ndata: {\"delta\":\"Hel\"}\n\n");
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/event-stream"));
    EXPECT_FALSE(reply->isFinished());

    // Cleared so that the ending of the first event cannot satisfy the next wait at once.
    received.clear();
    // Without a name or id only data lines are written, and a line break in the text starts
    // another one, as a raw break would end the field.
    stream->writeEvent("two\nlines");
    ASSERT_TRUE(waitUntil([&] { return received.endsWith("\n\n"); }));
    EXPECT_EQ(received, "data: two\ndata: lines\n\n");
    EXPECT_FALSE(reply->isFinished());

    stream->end();
    ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_TRUE(stream->isClosed());
    delete reply;
}

TEST_F(StandinServerTest, StreamEndsForTheClientWhenAbortedAndForTheServerWhenTheClientLeaves)
{
    auto aborted = std::make_shared<ReplyStream>();
    aborted->write("partial"); // written before the client arrives, sent once it does
    aborted->abort();
    server.once("GET", "/v1/chunks", Reply::streamed(aborted));
    // Raw bytes, since QNetworkAccessManager may take a close inside a chunked body for its end.
    QTcpSocket socket;
    QByteArray cut = exchangeRaw(socket, "GET /v1/chunks HTTP/1.1\r\nHost: x\r\n\r\n", "partial\r\n");
    // The first read stops at the chunk's text, so this one gathers anything sent after it until
    // the connection closes.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        cut += socket.readAll();
    EXPECT_TRUE(cut.contains("Transfer-Encoding: chunked\r\n")) << cut.constData();
    // The 7 is the length of "partial". Nothing may follow it: a closing zero chunk would make the
    // cut stream look complete.
    EXPECT_TRUE(cut.endsWith("\r\n\r\n7\r\npartial\r\n")) << cut.constData();
    EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState);

    auto left = std::make_shared<ReplyStream>();
    // The first one-time route was used up by the raw request, so the same path needs another.
    server.once("GET", "/v1/chunks", Reply::streamed(left));
    QNetworkReply *reply = manager.get(QNetworkRequest(url("/v1/chunks")));
    ASSERT_TRUE(left->waitUntilAttached());
    EXPECT_FALSE(left->isClosed());
    // Now the client leaves first, and the server has to notice this and close the stream without
    // any call on it from the test.
    reply->abort();
    EXPECT_TRUE(left->waitUntilClosed());
    delete reply;
}

TEST_F(StandinServerTest, NewestRouteWinsAndOnceRoutesAnswerOnce)
{
    // The order of registration decides: the one-time route is newer than the default and answers
    // first with 500, then the default takes over. The newest route is removed before any request
    // and must not answer.
    server.on("GET", "/v1/user", Reply::json(200, {{"name", "default"}}));
    server.once("GET", "/v1/user", Reply::json(500, {{"error", "boom"}}));
    const StandinServer::RouteId removed = server.on("GET", "/v1/user", Reply::json(200, {{"name", "removed"}}));
    server.removeRoute(removed);

    EXPECT_EQ(fetch(manager, "GET", url("/v1/user")).status, 500);
    EXPECT_EQ(fetch(manager, "GET", url("/v1/user")).body, R"({"name":"default"})");
    // Routes match on the method too, so DELETE finds none although the path is known.
    EXPECT_EQ(fetch(manager, "DELETE", url("/v1/user")).status, 404);
    // The DELETE request is left out by the method filter, leaving the two GETs.
    EXPECT_EQ(server.requests("GET", "/v1/user").size(), 2);
}

TEST_F(StandinServerTest, HandlersSeeTheRequestAndSignalsReportIt)
{
    // The answer is computed from the request, so the decoded parameter comes back as the body.
    server.on("GET", "/v1/echo/{word}", [](const RecordedRequest &request) {
        return Reply::text(200, request.pathParams.value(QStringLiteral("word")).toUtf8());
    });
    QList<RecordedRequest> signalled;
    QObject::connect(&server, &StandinServer::requestReceived,
                     [&](const RecordedRequest &request) { signalled.append(request); });

    EXPECT_EQ(fetch(manager, "GET", url("/v1/echo/caf%C3%A9")).body, QStringLiteral("café").toUtf8());
    // The reply may arrive before the signal has been handled, so the count is awaited rather than
    // read at once.
    ASSERT_TRUE(waitUntil([&] { return signalled.size() == 1; }));
    EXPECT_EQ(signalled.first().rawPath, "/v1/echo/caf%C3%A9");
}

} // namespace
