#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace quendel::test {

/// One HTTP answer as it came off the socket.
struct RawReply {
    bool connected = false;
    QByteArray bytes;
    QByteArray statusLine;
    /// Header lines in order, as "Name: value".
    QList<QByteArray> headerLines;
    QByteArray body;
};

/// Sends `request` over a plain TCP connection to `host`:`port`, closes the sending side and reads
/// until the server closes. Runs on a thread of its own while this thread spins the event loop, so a
/// server on the main thread can answer.
RawReply rawExchange(quint16 port, const QByteArray &request, const QString &host = QStringLiteral("127.0.0.1"));

/// A plain GET of `target` ("/path?query") in HTTP/1.1.
RawReply rawGet(quint16 port, const QByteArray &target);

/// Connects, sends `partial` and resets the connection (RST) instead of closing it.
void rawReset(quint16 port, const QByteArray &partial);

/// True when a TCP connection to `host`:`port` is accepted.
bool canConnect(const QString &host, quint16 port);

} // namespace quendel::test
