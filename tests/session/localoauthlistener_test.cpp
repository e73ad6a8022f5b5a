/*
 * Drives a LocalOAuthListener through real TCP connections on loopback and checks three things:
 * the bytes it answers, the query it hands to awaitCallback, and the moment it stops listening. A
 * test usually starts a Listening, sends raw requests to its port and then awaits the payload or
 * the AuthError that ends the wait. A request that is refused must leave both the listener and a
 * pending wait untouched, while the first accepted redirect finishes them. The wait may begin
 * before or after the redirect arrives, since a result is kept until it is taken. The last test
 * checks the HTML pages on their own.
 */
#include "session/autherror.h"
#include "session/callbackpages.h"
#include "session/localoauthlistener.h"
#include "session/support/rawhttp.h"

#include "testsupport.h"

#include <QNetworkInterface>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace quendel;
using namespace quendel::test;

namespace {

// The listeners under test are given these same strings, so replies can be compared with them byte
// for byte.
const QString successPage = makeCallbackSuccessPage(QUrl(QStringLiteral("https://web.example/auth-success")));
const QString notFoundPage = makeCallbackNotFoundPage();

struct Listening {
    // The listener has to stay declared before port: members are initialised in declaration order,
    // and the initialiser of port calls start() on it.
    LocalOAuthListener listener{QStringLiteral("/oauth-callback"), successPage, notFoundPage};
    quint16 port = listener.start();
};

/// The error kind an awaited callback failed with, or nothing when it succeeded.
std::optional<AuthError::Kind> failureOf(QCoro::Task<OAuthCallbackPayload> task)
{
    // Only AuthError is turned into a value. Any other exception leaves this function and fails
    // the test that called it.
    try {
        await(std::move(task));
    } catch (const AuthError &error) {
        return error.kind();
    }
    return std::nullopt;
}

// Builds the complete header block in the exact order the listener writes it, so an added, missing
// or reordered header fails the comparison. bodyLength counts UTF-8 bytes, not QString characters,
// because that is what Content-Length means.
QByteArray expectedHeaders(const QByteArray &statusLine, qsizetype bodyLength)
{
    return statusLine + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(bodyLength) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
}

} // namespace

TEST(LocalOAuthListener, AnswersTheRedirectAndHandsOverItsQuery)
{
    Listening l;
    // The wait is already pending when the request arrives;
    // KeepsAResultThatArrivesBeforeAnyoneWaits covers the opposite order.
    auto wait = l.listener.awaitCallback();
    const RawReply reply = rawGet(l.port, "/oauth-callback?code=a&state=b");

    const QByteArray page = successPage.toUtf8();
    EXPECT_EQ(reply.bytes, expectedHeaders("HTTP/1.1 200 OK", page.size()) + page);
    const auto payload = await(std::move(wait));
    EXPECT_EQ(payload.queryItems, (QMap<QString, QString>{{QStringLiteral("code"), QStringLiteral("a")},
                                                          {QStringLiteral("state"), QStringLiteral("b")}}));
    // The first result ends listening: the port refuses further connections.
    EXPECT_FALSE(l.listener.isListening());
    EXPECT_FALSE(canConnect(QStringLiteral("127.0.0.1"), l.port));
}

TEST(LocalOAuthListener, RefusesStrayRequestsAndKeepsWaiting)
{
    struct Case {
        const char *name;
        QByteArray request;
        QByteArray statusLine;
    };
    // Each request breaks one rule. The path must match exactly, including case and the missing
    // trailing slash, or the answer is 404. A known path with another method gives 405. A repeated
    // code or state gives 400 even when both values are equal, as in code=a&code=a, and so does a
    // request line that cannot be read.
    const QList<Case> cases = {
        {"site icon", "GET /favicon.ico HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"trailing slash", "GET /oauth-callback/?code=a&state=b HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"other case", "GET /OAUTH-CALLBACK?code=a&state=b HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"post", "POST /oauth-callback?code=a&state=b HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed"},
        {"repeated state", "GET /oauth-callback?code=a&state=b&state=c HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"repeated code", "GET /oauth-callback?code=a&code=a&state=b HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"no request line", "\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"one piece", "GET\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"not UTF-8", "GET /oauth-callback?code=\xff\xfe HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    };
    // One listener and one wait serve all the cases, so each case also depends on the earlier ones
    // having left the listener running.
    Listening l;
    auto wait = l.listener.awaitCallback();
    // Every refusal carries the not-found page as its body, also for 400 and 405; just the status
    // line differs.
    const QByteArray page = notFoundPage.toUtf8();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RawReply reply = rawExchange(l.port, c.request);
        EXPECT_EQ(reply.bytes, expectedHeaders(c.statusLine, page.size()) + page);
        EXPECT_TRUE(l.listener.isListening());
    }
    // The refused requests used code=a, so receiving "good" shows that none of them reached the
    // pending wait.
    rawGet(l.port, "/oauth-callback?code=good&state=b");
    EXPECT_EQ(await(std::move(wait)).queryItems.value(QStringLiteral("code")), QStringLiteral("good"));
}

TEST(LocalOAuthListener, ReadsTheQueryLikeAnAuthorizationResponse)
{
    Listening l;
    // Lower-case method; an item without "=" is left out; an empty value counts; the query is
    // form-encoded: "+" is a space and escapes are undone.
    rawExchange(l.port, "get /oauth-callback?flag&code=&state=a%2Bb%20c%3D&error_description=The+user+left+caf%C3%A9 "
                        "HTTP/1.1\r\n\r\n");
    // The order of decoding matters for state: a%2Bb%20c%3D must become "a+b c=". If escapes were
    // undone before "+" is turned into a space, the %2B would end up as a space too.
    const auto items = await(l.listener.awaitCallback()).queryItems;
    EXPECT_EQ(items, (QMap<QString, QString>{{QStringLiteral("code"), QString()},
                                             {QStringLiteral("state"), QStringLiteral("a+b c=")},
                                             {QStringLiteral("error_description"), QStringLiteral("The user left café")}}));
}

TEST(LocalOAuthListener, AClientThatSendsMoreAfterTheRequestStillGetsTheAnswer)
{
    Listening l;
    // More than the listener reads at once, so bytes still arrive after it has answered.
    const QByteArray request = "GET /oauth-callback?code=a&state=b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        + QByteArray(1 << 20, 'x');

    // Closing a TCP socket that still has unread input can send a reset, and the client may then
    // lose a reply it has not read yet. The checks on the status line and the full body would fail
    // in that case.
    const RawReply reply = rawExchange(l.port, request);

    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.body, successPage.toUtf8());
    EXPECT_EQ(await(l.listener.awaitCallback()).queryItems.value(QStringLiteral("code")), QStringLiteral("a"));
}

TEST(LocalOAuthListener, HandlesAnOversizedHeaderByItsFirstBytes)
{
    Listening l;
    QByteArray request = "GET /oauth-callback?code=a&state=b HTTP/1.1\r\nX-Padding: ";
    // The padding line has no line end and no blank line follows, so the header never finishes.
    // The answer has to come from the request line, which arrived in full at the start.
    request += QByteArray(40000, 'x');
    const RawReply reply = rawExchange(l.port, request);
    EXPECT_EQ(reply.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(await(l.listener.awaitCallback()).queryItems.value(QStringLiteral("code")), QStringLiteral("a"));
}

TEST(LocalOAuthListener, ARedirectThatDoesNotPassTheFilterIsAnsweredAndIgnored)
{
    // The optional fourth argument is a filter that sees the decoded query items. When it returns
    // false the request gets 400 and the wait goes on.
    LocalOAuthListener listener(QStringLiteral("/oauth-callback"), successPage, notFoundPage,
                                [](const QMap<QString, QString> &items) {
                                    // value() returns an empty string for a missing key, so a
                                    // redirect without any state is refused just like one with the
                                    // wrong state.
                                    return items.value(QStringLiteral("state")) == QLatin1String("expected");
                                });
    const quint16 port = listener.start();
    auto wait = listener.awaitCallback();
    // An error redirect is filtered as well; otherwise a forged error=access_denied could end the
    // login that is still waiting.
    EXPECT_EQ(rawGet(port, "/oauth-callback?error=access_denied&state=forged").statusLine, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(rawGet(port, "/oauth-callback?code=c").statusLine, "HTTP/1.1 400 Bad Request");
    EXPECT_TRUE(listener.isListening());
    EXPECT_EQ(rawGet(port, "/oauth-callback?code=c&state=expected").statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(await(std::move(wait)).queryItems.value(QStringLiteral("code")), QStringLiteral("c"));
}

TEST(LocalOAuthListener, AFailingConnectionEndsOnlyItself)
{
    Listening l;
    auto wait = l.listener.awaitCallback();
    // One connection fails in the middle of the request line and the other before it has sent a
    // byte.
    rawReset(l.port, "GET /oauth-cal");
    rawReset(l.port, "");
    // The listener learns of the failures through the event loop, so the loop has to turn before
    // isListening() says anything about how they were handled.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(l.listener.isListening());
    EXPECT_EQ(rawGet(l.port, "/oauth-callback?code=a&state=b").statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(await(std::move(wait)).queryItems.value(QStringLiteral("state")), QStringLiteral("b"));
}

/// Plain client sockets that connect and send part of a request, then hold the connection open.
class HalfOpenConnections {
public:
    // A descriptor stays open on this side even after the listener has closed its end, so all of
    // them are closed here.
    ~HalfOpenConnections()
    {
        for (const int descriptor : m_descriptors)
            ::close(descriptor);
    }

    /// Opens `count` connections in small batches, letting the listener accept each batch, so the
    /// system's queue of unaccepted connections rarely overflows (a connection whose first attempt
    /// was dropped is retried by the system a second later, without blocking this thread). Each
    /// sends the start of a request that never ends.
    void open(quint16 port, int count)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int index = 0; index < count; ++index) {
            // Non-blocking, because the listener shares this thread's event loop: a connect that
            // blocked here would keep it from accepting.
            const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // A failed ASSERT returns from this function only, so the caller wraps the call in
            // ASSERT_NO_FATAL_FAILURE.
            ASSERT_GE(descriptor, 0) << std::strerror(errno);
            // Stored before connect, so the destructor closes the descriptor even when the
            // assertion below returns early.
            m_descriptors.push_back(descriptor);
            const int connected = ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            ASSERT_TRUE(connected == 0 || errno == EINPROGRESS) << std::strerror(errno);
            if (connected == 0)
                ::send(descriptor, "GET /oauth-callback?code=", 25, MSG_NOSIGNAL);
            // Holds after index 9, 19, 29 and so on. For 2,000 connections that makes 200 pauses
            // of 5 ms, about one second in all.
            if (index % 10 == 9)
                processEventsFor(std::chrono::milliseconds(5));
        }
    }

    /// How many the listener has not closed yet.
    int stillOpen() const
    {
        int open = 0;
        for (const int descriptor : m_descriptors) {
            char byte = 0;
            const ssize_t read = ::recv(descriptor, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            // Having nothing to read yet is what marks a connection as open. A result of 0 means
            // the peer has closed it, and other errors, such as a reset, mean it is gone. MSG_PEEK
            // leaves any byte in place, so the check can be repeated.
            if (read < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                ++open;
        }
        return open;
    }

private:
    std::vector<int> m_descriptors;
};

TEST(LocalOAuthListener, HalfOpenConnectionsAreClosedInTimeAndTheRedirectStillArrives)
{
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit original = files;
    // A process may raise its soft limit up to the hard limit without privileges. A hard limit of
    // 4096 gives 4096 here, and one of 100000 gives 8192.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    // Both ends of each connection live in this process, so 2,000 connections take about 4,000
    // descriptors, besides those already in use.
    ASSERT_GE(files.rlim_cur, rlim_t(4096)) << "the test needs room for its 2,000 connections";
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    {
        // The inner block closes the listener and all held sockets before the old limit is put
        // back.
        Listening l;
        auto wait = l.listener.awaitCallback();
        HalfOpenConnections held;
        ASSERT_NO_FATAL_FAILURE(held.open(l.port, 2000));

        // The browser's redirect arrives while they are held.
        EXPECT_EQ(rawGet(l.port, "/oauth-callback?code=real&state=s").statusLine, "HTTP/1.1 200 OK");
        EXPECT_EQ(await(std::move(wait)).queryItems.value(QStringLiteral("code")), QStringLiteral("real"));

        // Every one of them is closed by the listener within its time limit, counted from the last.
        EXPECT_TRUE(waitUntil([&] { return held.stillOpen() == 0; }, LocalOAuthListener::requestTimeout + std::chrono::seconds(2)))
            << held.stillOpen() << " still open";
    }
    setrlimit(RLIMIT_NOFILE, &original);
}

TEST(LocalOAuthListener, KeepsAResultThatArrivesBeforeAnyoneWaits)
{
    Listening l;
    rawGet(l.port, "/oauth-callback?code=early&state=s");
    EXPECT_EQ(await(l.listener.awaitCallback()).queryItems.value(QStringLiteral("code")), QStringLiteral("early"));
    // The result is taken once; afterwards the finished listener answers a wait as cancelled.
    EXPECT_EQ(failureOf(l.listener.awaitCallback()), AuthError::Kind::UserCancelled);
}

TEST(LocalOAuthListener, StopEndsTheWaitAndClosesThePort)
{
    Listening l;
    auto wait = l.listener.awaitCallback();
    l.listener.stop();
    EXPECT_EQ(failureOf(std::move(wait)), AuthError::Kind::UserCancelled);
    EXPECT_FALSE(canConnect(QStringLiteral("127.0.0.1"), l.port));
    // A wait that starts after stop() fails at once with the same kind instead of hanging.
    EXPECT_EQ(failureOf(l.listener.awaitCallback()), AuthError::Kind::UserCancelled);
}

TEST(LocalOAuthListener, ACancelledWaitLeavesTheListenerHoldingALaterResult)
{
    Listening l;
    CancellationToken token;
    auto wait = l.listener.awaitCallback(token);
    // The token ends this one wait, unlike stop(), which ends the listener. The redirect that
    // follows is still accepted and kept for the next wait.
    token.cancel();
    EXPECT_EQ(failureOf(std::move(wait)), AuthError::Kind::UserCancelled);
    EXPECT_EQ(rawGet(l.port, "/oauth-callback?code=late&state=s").statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(await(l.listener.awaitCallback()).queryItems.value(QStringLiteral("code")), QStringLiteral("late"));
}

TEST(LocalOAuthListener, DestroyingTheListenerFailsTheWait)
{
    // Held by pointer so that the listener can be destroyed while the task that waits on it lives
    // on.
    auto listener = std::make_unique<Listening>();
    auto wait = listener->listener.awaitCallback();
    listener.reset();
    // The kind differs from the UserCancelled that stop() gives, so a caller can tell a vanished
    // listener from a cancelled login.
    EXPECT_EQ(failureOf(std::move(wait)), AuthError::Kind::ListenerFailed);
}

TEST(LocalOAuthListener, ListensOnLoopbackOnly)
{
    Listening l;
    EXPECT_TRUE(canConnect(QStringLiteral("127.0.0.1"), l.port));
    // The listener is bound to IPv4 loopback, so the IPv6 loopback address refuses even on the
    // same port.
    EXPECT_FALSE(canConnect(QStringLiteral("::1"), l.port));
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        // Leaves the machine's other IPv4 addresses, which would accept if the listener were bound
        // to all interfaces. Without such an address the loop checks nothing.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        SCOPED_TRACE(address.toString().toStdString());
        EXPECT_FALSE(canConnect(address.toString(), l.port));
    }
}

TEST(CallbackPages, SuccessPageSendsTheBrowserToTheLandingPage)
{
    const QString page = makeCallbackSuccessPage(QUrl(QStringLiteral("https://web.example/auth-success")));
    EXPECT_TRUE(page.startsWith(QLatin1String("<!doctype html>\n<html>\n  <head>")));
    EXPECT_FALSE(page.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(page.contains(QLatin1String("<title>Quendel Login</title>")));
    // The target appears twice: the meta refresh works without scripts, and the script's replace()
    // keeps this page out of the browser's history.
    EXPECT_TRUE(page.contains(QLatin1String("content=\"0; url=https://web.example/auth-success\"")));
    EXPECT_TRUE(page.contains(QLatin1String("window.location.replace(\"https://web.example/auth-success\");")));
    EXPECT_TRUE(page.contains(QLatin1String("<h1>Login successful.</h1>")));
    EXPECT_TRUE(page.contains(QLatin1String("<p>You can close this tab.</p>")));
    EXPECT_EQ(makeCallbackNotFoundPage(), QStringLiteral("<!doctype html>\n<html>\n  <body>Not found.</body>\n</html>"));
}
