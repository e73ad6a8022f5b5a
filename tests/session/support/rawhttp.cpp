#include "session/support/rawhttp.h"

#include "testsupport.h"

#include <QHostAddress>
#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quendel::test {

namespace {

/// A connected socket, or -1.
int connectTo(const QString &host, quint16 port)
{
    const QHostAddress address(host);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        memcpy(&in6->sin6_addr, raw.c, 16);
        length = sizeof(sockaddr_in6);
    } else {
        auto *in4 = reinterpret_cast<sockaddr_in *>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

RawReply exchangeBlocking(quint16 port, QByteArray request, QString host)
{
    RawReply reply;
    const int fd = connectTo(host, port);
    if (fd < 0)
        return reply;
    reply.connected = true;
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        reply.bytes.append(buffer, n);
    }
    ::close(fd);
    const qsizetype headerEnd = reply.bytes.indexOf("\r\n\r\n");
    const QByteArray head = headerEnd < 0 ? reply.bytes : reply.bytes.left(headerEnd);
    QList<QByteArray> lines = head.split('\n');
    for (auto &line : lines)
        line = line.trimmed();
    if (!lines.isEmpty())
        reply.statusLine = lines.takeFirst();
    reply.headerLines = lines;
    if (headerEnd >= 0)
        reply.body = reply.bytes.mid(headerEnd + 4);
    return reply;
}

template <typename T>
T spinUntilReady(std::future<T> &future)
{
    waitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              std::chrono::seconds(20));
    return future.get();
}

} // namespace

RawReply rawExchange(quint16 port, const QByteArray &request, const QString &host)
{
    auto future = std::async(std::launch::async, exchangeBlocking, port, request, host);
    return spinUntilReady(future);
}

RawReply rawGet(quint16 port, const QByteArray &target)
{
    return rawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n");
}

void rawReset(quint16 port, const QByteArray &partial)
{
    auto future = std::async(std::launch::async, [port, partial] {
        const int fd = connectTo(QStringLiteral("127.0.0.1"), port);
        if (fd < 0)
            return false;
        ::send(fd, partial.constData(), size_t(partial.size()), MSG_NOSIGNAL);
        linger abortive{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        ::close(fd);
        return true;
    });
    spinUntilReady(future);
}

bool canConnect(const QString &host, quint16 port)
{
    auto future = std::async(std::launch::async, [host, port] {
        const int fd = connectTo(host, port);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    });
    return spinUntilReady(future);
}

} // namespace quendel::test
