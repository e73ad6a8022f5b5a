#include "standin/httpconnection.h"

#include "standin/gate.h"
#include "standin/threadposter.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace quendel::standin {

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool bodyAllowed(const QByteArray &method, int status)
{
    return method != "HEAD" && status != 204 && status != 304 && status >= 200;
}

enum class ChunkProgress { NeedMore, Done, Malformed };

// Moves every complete chunk at the start of `buffer` into `body`, so each byte is handled once
// however the body arrives.
ChunkProgress takeChunks(QByteArray &buffer, QByteArray &body)
{
    while (true) {
        const qsizetype lineEnd = buffer.indexOf("\r\n");
        if (lineEnd < 0)
            return ChunkProgress::NeedMore;
        QByteArray sizeText = buffer.left(lineEnd);
        const qsizetype extension = sizeText.indexOf(';');
        if (extension >= 0)
            sizeText.truncate(extension);
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return ChunkProgress::Malformed;
        const qsizetype dataStart = lineEnd + 2;
        if (size == 0) {
            // Trailer lines, then the blank line that ends the body.
            qsizetype pos = dataStart;
            while (true) {
                const qsizetype end = buffer.indexOf("\r\n", pos);
                if (end < 0)
                    return ChunkProgress::NeedMore;
                const bool blank = end == pos;
                pos = end + 2;
                if (blank) {
                    buffer.remove(0, pos);
                    return ChunkProgress::Done;
                }
            }
        }
        if (buffer.size() < dataStart + size + 2)
            return ChunkProgress::NeedMore;
        if (buffer.mid(dataStart + size, 2) != "\r\n")
            return ChunkProgress::Malformed;
        body += buffer.mid(dataStart, size);
        buffer.remove(0, dataStart + size + 2);
    }
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Dispatcher dispatcher,
                               std::shared_ptr<ThreadPoster> poster, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_dispatcher(std::move(dispatcher))
    , m_poster(std::move(poster))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, [this] {
        m_buffer += m_socket->readAll();
        processBuffer();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    if (m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->readAll();
        processBuffer();
    }
}

HttpConnection::~HttpConnection()
{
    if (m_stream)
        m_stream->markClosed();
}

void HttpConnection::processBuffer()
{
    while (!m_busy && !m_closing) {
        if (!m_haveHead) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > kMaxHeadBytes)
                    failRequest(431);
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + 4);
            if (!parseHead(head)) {
                failRequest(400);
                return;
            }
            m_haveHead = true;
        }
        if (!takeBody())
            return;
        m_haveHead = false;
        handleRequest();
    }
}

bool HttpConnection::parseHead(const QByteArray &head)
{
    m_request = RecordedRequest();
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || requestLine.at(0).isEmpty() || requestLine.at(1).isEmpty())
        return false;
    m_request.method = requestLine.at(0);
    m_request.target = requestLine.at(1);
    const QByteArray version = requestLine.at(2);
    const qsizetype question = m_request.target.indexOf('?');
    m_request.rawPath = question < 0 ? m_request.target : m_request.target.left(question);
    m_request.rawQuery = question < 0 ? QByteArray() : m_request.target.mid(question + 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    m_chunked = m_request.header("Transfer-Encoding").toLower().contains("chunked");
    m_contentLength = 0;
    const QByteArray length = m_request.header("Content-Length");
    if (!m_chunked && !length.isEmpty()) {
        bool ok = false;
        m_contentLength = length.toLongLong(&ok);
        if (!ok || m_contentLength < 0)
            return false;
    }
    const QByteArray connection = m_request.header("Connection").toLower();
    m_keepAlive = version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    return true;
}

bool HttpConnection::takeBody()
{
    if (m_chunked) {
        switch (takeChunks(m_buffer, m_request.body)) {
        case ChunkProgress::Done:
            return true;
        case ChunkProgress::NeedMore:
            return false;
        case ChunkProgress::Malformed:
            failRequest(400);
            return false;
        }
    }
    if (m_buffer.size() < m_contentLength)
        return false;
    m_request.body = m_buffer.left(m_contentLength);
    m_buffer.remove(0, m_contentLength);
    return true;
}

void HttpConnection::handleRequest()
{
    m_busy = true;
    Reply reply = m_dispatcher(m_request);
    const std::shared_ptr<Gate> gate = std::move(reply.gate);
    reply.gate.reset(); // the held callback must not keep its own gate alive
    const QPointer<HttpConnection> self(this);
    auto afterGate = [self, poster = m_poster, reply] {
        poster->post([self, reply] {
            if (!self)
                return;
            if (reply.delay.count() > 0)
                QTimer::singleShot(reply.delay, self, [self, reply] { self->sendReply(reply); });
            else
                self->sendReply(reply);
        });
    };
    if (gate) {
        m_heldAt = gate;
        gate->hold(std::move(afterGate));
    }
    else
        afterGate();
}

void HttpConnection::sendReply(const Reply &reply)
{
    m_heldAt.reset();
    if (m_closing)
        return;
    if (reply.closeWithoutAnswer) {
        m_closing = true;
        m_socket->disconnectFromHost();
        return;
    }
    if (!reply.rawHead.isEmpty() || !reply.rawRepeated.isEmpty()) {
        sendRaw(reply);
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    const bool withBody = bodyAllowed(m_request.method, reply.status);
    if (reply.stream || !reply.endlessPiece.isEmpty())
        out += "Transfer-Encoding: chunked\r\n";
    else if (reply.header("Content-Length").isEmpty() && reply.status >= 200 && reply.status != 204
             && reply.status != 304)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (!m_keepAlive)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!reply.stream && reply.endlessPiece.isEmpty() && withBody)
        out += reply.body;
    m_socket->write(out);
    if (!reply.endlessPiece.isEmpty() && withBody) {
        sendEndlessBody(reply.endlessPiece);
        return;
    }
    if (!reply.stream) {
        finishReply();
        return;
    }
    m_stream = reply.stream;
    const QPointer<HttpConnection> self(this);
    const ReplyStream *stream = m_stream.get();
    m_stream->attach([self, poster = m_poster, stream](ReplyStream::Step step, const QByteArray &bytes) {
        poster->post([self, stream, step, bytes] {
            if (self)
                self->streamStep(stream, step, bytes);
        });
    });
}

void HttpConnection::sendEndlessBody(const QByteArray &piece)
{
    // Refilled as the client reads, so the stand-in itself never holds more than a little of it.
    constexpr qint64 queuedBytes = 256 * 1024;
    QByteArray chunk;
    while (chunk.size() < 64 * 1024)
        chunk += piece;
    chunk = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    const auto refill = [this, chunk] {
        while (!m_closing && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < queuedBytes) {
            if (m_socket->write(chunk) < 0)
                return;
        }
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, refill);
    refill();
}

void HttpConnection::sendRaw(const Reply &reply)
{
    constexpr qint64 queuedBytes = 256 * 1024;
    m_socket->write(reply.rawHead);
    QByteArray batch;
    while (!reply.rawRepeated.isEmpty() && batch.size() < 64 * 1024)
        batch += reply.rawRepeated;
    const qint64 perBatch = reply.rawRepeated.isEmpty() ? 0 : batch.size() / reply.rawRepeated.size();
    auto left = std::make_shared<qint64>(reply.rawRepeats);
    const QByteArray piece = reply.rawRepeated;
    // Nothing to repeat and no end: the head stops where it is and the connection stays open.
    if (piece.isEmpty() && reply.rawRepeats < 0)
        return;
    // Refilled as the client reads, like an endless body; a counted one closes after its last piece.
    const auto refill = [this, batch, perBatch, piece, left] {
        while (!m_closing && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < queuedBytes) {
            if (*left == 0 || piece.isEmpty()) {
                m_closing = true;
                m_socket->disconnectFromHost();
                return;
            }
            if (*left < 0 || *left >= perBatch) {
                m_socket->write(batch);
                if (*left > 0)
                    *left -= perBatch;
            } else {
                m_socket->write(piece);
                --*left;
            }
        }
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, refill);
    refill();
}

void HttpConnection::streamStep(const ReplyStream *stream, ReplyStream::Step step, const QByteArray &bytes)
{
    if (m_closing || m_stream.get() != stream)
        return;
    switch (step) {
    case ReplyStream::Step::Chunk:
        m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        break;
    case ReplyStream::Step::End:
        m_socket->write("0\r\n\r\n");
        m_stream->markClosed();
        m_stream.reset();
        finishReply();
        break;
    case ReplyStream::Step::Abort:
        m_stream->markClosed();
        m_stream.reset();
        m_closing = true;
        m_socket->disconnectFromHost();
        break;
    }
}

void HttpConnection::finishReply()
{
    m_busy = false;
    if (!m_keepAlive) {
        m_closing = true;
        m_socket->disconnectFromHost();
        return;
    }
    processBuffer();
}

void HttpConnection::failRequest(int status)
{
    m_busy = true;
    m_keepAlive = false;
    m_request.method = "GET";
    sendReply(Reply::text(status, reasonPhrase(status)));
}

void HttpConnection::onDisconnected()
{
    m_closing = true;
    if (m_stream)
        m_stream->markClosed();
    if (const auto gate = m_heldAt.lock(); gate && !gate->isReleased())
        gate->noteAbandoned();
    deleteLater();
}

} // namespace quendel::standin
