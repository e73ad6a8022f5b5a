#include "audiostreamfixture.h"

#include "standin/gate.h"
#include "transcripts/audio/transcriptaudiorelay.h"

#include <QNetworkReply>
#include <QTcpSocket>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

class TranscriptAudioRelayTest : public AudioStreamFixture {
protected:
    /// A plain client of the relay, as the media backend is: no token of its own.
    QNetworkReply *send(const QUrl &url, const QByteArray &method, const QByteArray &range = {})
    {
        QNetworkRequest request(url);
        // Without a range the header is left out altogether, so the upstream request can be
        // checked for having none either.
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        // Methods other than HEAD are sent as GET. The caller owns the returned reply.
        return method == "HEAD" ? client.head(request) : client.get(request);
    }

    QNetworkAccessManager client;
};

TEST_F(TranscriptAudioRelayTest, EachPlayerRequestBecomesOneAuthenticatedRequestForTheSameBytes)
{
    const auto loader = makeLoader(audioURL());
    TranscriptAudioRelay relay(*loader, QStringLiteral("f-1.ogg"));
    ASSERT_TRUE(relay.listen());
    EXPECT_EQ(relay.url().host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(relay.url().path().endsWith(QStringLiteral("/f-1.ogg")));
    // The address is what the player gets to see, so the authorization must not show up in it.
    EXPECT_FALSE(relay.url().toString().contains(QStringLiteral("Bearer")));

    struct Case {
        QByteArray method;
        QByteArray range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };
    // Range ends are inclusive: 1000-1499 is 500 bytes, hence mid(1000, 500). The open range 7000-
    // runs to the last byte of the 8000, which is 7999, so its body is 1000 bytes long.
    const Case cases[] = {
        {"GET", "bytes=1000-1499", 206, audio.mid(1000, 500), "bytes 1000-1499/8000"},
        {"GET", "bytes=7000-", 206, audio.mid(7000), "bytes 7000-7999/8000"},
        {"GET", "", 200, audio, ""},
        {"HEAD", "", 200, "", ""},
    };
    for (const Case &c : cases) {
        // Forgets the requests of the case before, so that the count of one and the last request
        // below belong to this case.
        server.clearRequests();
        std::unique_ptr<QNetworkReply> reply(send(relay.url(), c.method, c.range));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status) << c.range.toStdString();
        EXPECT_EQ(reply->readAll(), c.body) << c.range.toStdString();
        // An absent header reads as an empty array, so the two cases without a range also check
        // that no Content-Range is sent.
        EXPECT_EQ(reply->rawHeader("Content-Range"), c.contentRange);
        ASSERT_EQ(server.requestCount(), 1);
        EXPECT_EQ(server.lastRequest().method, c.method);
        EXPECT_EQ(server.lastRequest().header("Range"), c.range);
        // The client sent no Authorization header, so this one was added on the way from the relay
        // to the server.
        EXPECT_EQ(server.lastRequest().header("Authorization"), QByteArray("Bearer T"));
    }
}

TEST_F(TranscriptAudioRelayTest, OtherPathsAreRefusedAndAHangUpCancelsTheUpstreamTransfer)
{
    auto gate = std::make_shared<standin::Gate>();
    server.on("GET", "/audio/held.ogg", Reply::text(200, audio, "audio/ogg").heldBy(gate));
    const auto loader = makeLoader(audioURL("/audio/held.ogg"));
    TranscriptAudioRelay relay(*loader, QStringLiteral("held.ogg"));
    ASSERT_TRUE(relay.listen());

    QUrl guessed = relay.url();
    // Keeps the host, port and file name but drops the rest of the path that the relay put into
    // its own address. Knowing the file name is therefore not enough to get the audio.
    guessed.setPath(QStringLiteral("/held.ogg"));
    std::unique_ptr<QNetworkReply> refused(send(guessed, "GET"));
    ASSERT_TRUE(waitUntil([&] { return refused->isFinished(); }));
    EXPECT_EQ(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    // The 404 came from the relay itself: the server was not asked.
    EXPECT_EQ(server.requestCount(), 0);

    std::unique_ptr<QNetworkReply> held(send(relay.url(), "GET"));
    // The hang-up has to hit a transfer that is under way, so the test waits until the server
    // holds the request before it aborts.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    held->abort();
    EXPECT_TRUE(gate->waitUntilAbandoned(1));
    // The server seeing the connection go is one half; the loader must also have dropped its task,
    // or abandoned transfers would pile up there.
    EXPECT_TRUE(waitUntil([&] { return loader->activeTaskCount() == 0; }));
    gate->release();
}

TEST_F(TranscriptAudioRelayTest, TheHostsRefusalReachesThePlayer)
{
    // The loader is given a token that the server turns down, so the 401 below starts upstream and
    // is passed on with an empty body.
    const auto loader = makeLoader(audioURL(), "stale");
    TranscriptAudioRelay relay(*loader, QStringLiteral("f-1.ogg"));
    ASSERT_TRUE(relay.listen());
    std::unique_ptr<QNetworkReply> reply(send(relay.url(), "GET", "bytes=0-1"));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    EXPECT_TRUE(reply->readAll().isEmpty());
}

// Raw connections, as a hostile local client would open them.
std::unique_ptr<QTcpSocket> connectTo(const QUrl &url)
{
    auto socket = std::make_unique<QTcpSocket>();
    // Connecting is asynchronous: the socket comes back while it is still connecting, and what is
    // written to it meanwhile is buffered until the connection stands.
    socket->connectToHost(QHostAddress::LocalHost, quint16(url.port()));
    return socket;
}

QByteArray answerTo(QTcpSocket &socket, const QByteArray &request)
{
    socket.write(request);
    // The first wait ends with the first bytes or a closed connection, the second with the close,
    // so the answer is complete when it is read. Neither result is checked: after a timeout the
    // caller gets whatever has arrived, and its own comparison fails.
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState || socket.bytesAvailable() > 0; });
    waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    return socket.readAll();
}

TEST_F(TranscriptAudioRelayTest, RequestsNamingAnotherHostAreRefused)
{
    const auto loader = makeLoader(audioURL());
    TranscriptAudioRelay relay(*loader, QStringLiteral("f-1.ogg"));
    ASSERT_TRUE(relay.listen());
    const QByteArray path = relay.url().path(QUrl::FullyEncoded).toLatin1();
    const QByteArray port = QByteArray::number(relay.url().port());
    // The header name may be in any case and its value may have spaces around it, but the value
    // must be the numeric address with the port. Even localhost is refused, and so is a request
    // with no Host line.
    const QList<std::pair<QByteArray, QByteArray>> cases = {
        {"Host: 127.0.0.1:" + port + "\r\n", "HTTP/1.1 200"},
        {"host:  127.0.0.1:" + port + " \r\n", "HTTP/1.1 200"},
        {"Host: rebound.example.com:" + port + "\r\n", "HTTP/1.1 403"},
        {"Host: localhost:" + port + "\r\n", "HTTP/1.1 403"},
        {"", "HTTP/1.1 403"},
    };
    for (const auto &[hostLine, status] : cases) {
        const auto socket = connectTo(relay.url());
        // The host line brings its own line end, so the last line break is the blank line that
        // ends the request. With an empty host line the request is still complete and just lacks
        // the header.
        const QByteArray answer = answerTo(*socket, "HEAD " + path + " HTTP/1.1\r\n" + hostLine + "\r\n");
        EXPECT_TRUE(answer.startsWith(status)) << hostLine.toStdString() << answer.toStdString();
    }
    EXPECT_EQ(server.requestCount(), 2) << "only the requests naming the relay went upstream";
}

TEST_F(TranscriptAudioRelayTest, HalfOpenRequestsAreClosedAndTheirNumberIsCapped)
{
    const auto loader = makeLoader(audioURL());
    TranscriptAudioRelay relay(*loader, QStringLiteral("f-1.ogg"));
    ASSERT_TRUE(relay.listen());
    // Stops in the middle of the Host line, so the relay can't tell yet whether the request is
    // acceptable and has to keep waiting.
    const QByteArray partial = "GET " + relay.url().path(QUrl::FullyEncoded).toLatin1() + " HTTP/1.1\r\nHost: 127.0";

    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int index = 0; index < TranscriptAudioRelay::maxConnections; ++index) {
        held.push_back(connectTo(relay.url()));
        held.back()->write(partial);
    }
    // One more than the cap is turned away at once, while the others wait for the rest of their requests.
    const auto extra = connectTo(relay.url());
    // The 503 comes although this request is as incomplete as the others, so the cap is applied
    // before a request has been read.
    EXPECT_TRUE(answerTo(*extra, partial).startsWith("HTTP/1.1 503"));
    for (const auto &socket : held)
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);

    // Past the timeout each held connection is answered and closed, and the relay serves again.
    for (const auto &socket : held) {
        // The connections were opened together and their time runs side by side, so the first pass
        // takes most of the wait and the later ones find their sockets closed or about to close.
        // The ten seconds are slack for a slow machine.
        ASSERT_TRUE(waitUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; },
                              TranscriptAudioRelay::requestTimeout + std::chrono::seconds(10)));
        // Bytes received before the close stay readable on the closed socket.
        EXPECT_TRUE(socket->readAll().startsWith("HTTP/1.1 408"));
    }
    // An ordinary request now gets through, which shows that the timed-out connections no longer
    // count towards the cap.
    std::unique_ptr<QNetworkReply> reply(send(relay.url(), "GET", "bytes=0-9"));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 206);
}

} // namespace
