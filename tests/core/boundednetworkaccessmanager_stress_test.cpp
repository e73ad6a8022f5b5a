// The application's own HTTP reader under churn: many requests of every shape over kept-alive
// connections that the server closes while they are idle at random moments, read by callers that
// take everything at once, drip it out of a small read buffer, or stop reading for a while. Every
// request must end, whole, answered once.

#include "core/boundednetworkaccessmanager.h"
#include "testsupport.h"

#include <QHash>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>
#include <memory>

namespace quendel {
namespace {

using namespace std::chrono_literals;

QByteArray bodyFor(int id, qint64 size)
{
    QByteArray body;
    body.reserve(size);
    const QByteArray piece = "<" + QByteArray::number(id) + ">";
    while (body.size() < size)
        body += piece;
    body.truncate(size);
    return body;
}

/// A keep-alive HTTP/1.1 server on a thread of its own. Paths read "/<id>/<size>/<framing>" with
/// framing "length", "chunked" or "empty" (204). Once a connection is idle, its answers sent, it is
/// closed at a random moment a few milliseconds later, or not at all, as a server's idle timeout
/// does; a request already on its way is then lost with the connection.
class RestlessServer {
public:
    RestlessServer()
    {
        m_thread.start();
        m_listener.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_listener,
            [this] {
                QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] {
                    while (QTcpSocket *socket = m_listener.nextPendingConnection())
                        serve(socket);
                });
                m_listener.listen(QHostAddress::LocalHost);
            },
            Qt::BlockingQueuedConnection);
    }

    ~RestlessServer()
    {
        QMetaObject::invokeMethod(
            &m_listener,
            [this] {
                m_listener.close();
                qDeleteAll(m_listener.findChildren<QTcpSocket *>());
                m_listener.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_listener.serverPort()); }

    QHash<int, int> answered() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_answered;
    }

    int idleCloses() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_idleCloses;
    }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto idle = new QTimer(socket);
        idle->setSingleShot(true);
        QObject::connect(idle, &QTimer::timeout, socket, [this, socket] {
            if (socket->bytesToWrite() > 0)
                return;
            {
                const QMutexLocker lock(&m_mutex);
                ++m_idleCloses;
            }
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, idle] {
            *buffer += socket->readAll();
            while (answerOne(socket, *buffer)) {
            }
            QRandomGenerator &random = *QRandomGenerator::global();
            if (buffer->isEmpty() && random.bounded(3) != 0)
                idle->start(random.bounded(random.bounded(4) == 0 ? 30 : 4));
        });
    }

    /// Answers the first whole request in `buffer`, if there is one.
    bool answerOne(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        qint64 contentLength = 0;
        for (const QByteArray &line : lines.mid(1))
            if (line.toLower().startsWith("content-length:"))
                contentLength = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + contentLength)
            return false;
        buffer.remove(0, end + 4 + contentLength);

        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        const QList<QByteArray> parts = requestLine.value(1).split('/');
        const int id = parts.value(1).toInt();
        const qint64 size = parts.value(2).toLongLong();
        const QByteArray framing = parts.value(3);
        {
            const QMutexLocker lock(&m_mutex);
            ++m_answered[id];
        }
        const QByteArray body = bodyFor(id, size);
        const bool withBody = method != "HEAD";
        if (framing == "empty") {
            socket->write("HTTP/1.1 204 No Content\r\n\r\n");
        } else if (framing == "chunked") {
            QByteArray out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            for (qsizetype at = 0; withBody && at < body.size();) {
                const qsizetype piece = std::min<qsizetype>(body.size() - at, 1 + QRandomGenerator::global()->bounded(40'000));
                out += QByteArray::number(piece, 16) + "\r\n" + body.mid(at, piece) + "\r\n";
                at += piece;
            }
            socket->write(withBody ? out + "0\r\n\r\n" : out);
        } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(size) + "\r\n\r\n"
                          + (withBody ? body : QByteArray()));
        }
        return true;
    }

    QThread m_thread;
    QTcpServer m_listener;
    mutable QMutex m_mutex;
    QHash<int, int> m_answered;
    int m_idleCloses = 0;
};

enum class Reader {
    /// Takes the body once the reply has finished, with no read buffer limit.
    AtEnd,
    /// A 4 KiB read buffer, emptied inside each readyRead.
    InReadyRead,
    /// A 16 KiB read buffer read only now and then from a timer: the reply stops reading the
    /// socket while it is full and must read on once the caller has made room.
    NowAndThen,
};

struct Exchange {
    int id = 0;
    QByteArray method;
    qint64 size = 0;
    QByteArray framing;
    Reader reader = Reader::AtEnd;
    QPointer<QNetworkReply> reply;
    QByteArray body;
    bool ended = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;

    QByteArray expectedBody() const
    {
        return method == "HEAD" || framing == "empty" ? QByteArray() : bodyFor(id, size);
    }
    std::string describe() const
    {
        return QStringLiteral("#%1 %2 %3 bytes %4 reader %5")
            .arg(id)
            .arg(QString::fromLatin1(method))
            .arg(size)
            .arg(QString::fromLatin1(framing))
            .arg(int(reader))
            .toStdString();
    }
};

TEST(BoundedNetworkAccessManagerStressTest, EveryRequestEndsWholeWhileTheServerClosesIdleConnections)
{
    RestlessServer server;
    BoundedNetworkAccessManager network;
    const qint64 sizes[] = {0, 1, 700, 64 * 1024 - 1, 64 * 1024, 64 * 1024 + 1, 300 * 1024, 1024 * 1024};
    const QByteArray framings[] = {"length", "chunked", "empty"};
    const QByteArray methods[] = {"GET", "GET", "POST", "HEAD"};
    constexpr int requests = 200;
    constexpr int inFlight = 12;

    std::vector<std::unique_ptr<Exchange>> exchanges;
    for (int i = 0; i < requests; ++i) {
        auto exchange = std::make_unique<Exchange>();
        exchange->id = i;
        exchange->method = methods[i % std::size(methods)];
        exchange->size = sizes[(i / 3) % std::size(sizes)];
        exchange->framing = framings[(i / 5) % std::size(framings)];
        exchange->reader = Reader((i / 7) % 3);
        exchanges.push_back(std::move(exchange));
    }

    QTimer nowAndThen;
    nowAndThen.start(2);
    int started = 0;
    int ended = 0;
    std::function<void()> startNext;
    const auto end = [&](Exchange *exchange, QNetworkReply *reply) {
        exchange->ended = true;
        exchange->error = reply->error();
        exchange->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        ++ended;
        // The next request follows after a pause of its own, so kept connections meet closes at every
        // moment; the pause ends with the test.
        QTimer::singleShot(QRandomGenerator::global()->bounded(5), &nowAndThen, startNext);
    };
    startNext = [&] {
        if (started == requests)
            return;
        Exchange *exchange = exchanges[started++].get();
        QNetworkRequest request(QUrl(server.baseUrl()
                                     + QStringLiteral("/%1/%2/%3")
                                           .arg(exchange->id)
                                           .arg(exchange->size)
                                           .arg(QString::fromLatin1(exchange->framing))));
        request.setTransferTimeout(120'000);
        QNetworkReply *reply = exchange->method == "POST"
                                   ? network.post(request, "{\"n\":" + QByteArray::number(exchange->id) + "}")
                                   : network.sendCustomRequest(request, exchange->method);
        exchange->reply = reply;
        switch (exchange->reader) {
        case Reader::AtEnd:
            QObject::connect(reply, &QNetworkReply::finished, reply, [=] {
                exchange->body += reply->readAll();
                end(exchange, reply);
            });
            break;
        case Reader::InReadyRead:
            reply->setReadBufferSize(4 * 1024);
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [=] { exchange->body += reply->readAll(); });
            QObject::connect(reply, &QNetworkReply::finished, reply, [=] {
                exchange->body += reply->readAll();
                end(exchange, reply);
            });
            break;
        case Reader::NowAndThen:
            reply->setReadBufferSize(16 * 1024);
            QObject::connect(&nowAndThen, &QTimer::timeout, reply, [=] {
                exchange->body += reply->read(5000);
                if (reply->isFinished() && reply->bytesAvailable() == 0 && !exchange->ended)
                    end(exchange, reply);
            });
            break;
        }
    };
    for (int i = 0; i < inFlight; ++i)
        startNext();

    const bool allEnded = test::waitUntil([&] { return ended == requests; }, 180s);
    EXPECT_TRUE(allEnded);
    const QHash<int, int> answered = server.answered();
    for (const auto &exchange : exchanges) {
        SCOPED_TRACE(exchange->describe());
        ASSERT_TRUE(exchange->ended);
        EXPECT_EQ(exchange->error, QNetworkReply::NoError);
        EXPECT_EQ(exchange->status, exchange->framing == "empty" ? 204 : 200);
        EXPECT_TRUE(exchange->body == exchange->expectedBody()) << exchange->body.size() << " bytes";
        EXPECT_EQ(answered.value(exchange->id), 1);
    }
    // The churn was real: connections were kept and reused, and the server closed idle ones.
    EXPECT_LT(network.connectionsOpened(), requests);
    EXPECT_GT(server.idleCloses(), 10);
    std::cout << "connections opened " << network.connectionsOpened() << ", idle connections closed by the server "
              << server.idleCloses() << '\n';
}

} // namespace
} // namespace quendel
