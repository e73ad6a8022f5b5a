/*
 * Answers HTTP requests on a loopback listener by turning those that pass its checks into loading
 * requests of the shared loader. `accept` wraps each socket it has room for in a
 * `RelayConnection`, which collects the head, checks method, path and Host in that order and then
 * starts the loading request. From there that request's signals drive the answer: `responded`
 * writes the status line and fields, `dataReceived` passes body bytes on, and `finished` ends the
 * connection. A connection owns its socket and its request; it deletes itself once the socket
 * disconnects, which frees its place in the relay's count.
 */
#include "transcripts/audio/transcriptaudiorelay.h"

#include "transcripts/audio/audiostreamerror.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace quendel {

namespace {

// Limit in bytes for a head whose closing blank line has not come yet.
constexpr qsizetype maxHeadSize = 16 * 1024;

/// One player request on one connection; the connection closes after the answer.
class RelayConnection : public QObject {
public:
    RelayConnection(QTcpSocket *socket, AuthenticatedTranscriptAudioResourceLoader &loader, const QByteArray &path,
                    const QByteArray &host, QObject *parent)
        : QObject(parent)
        , m_socket(socket)
        , m_loader(loader)
        , m_path(path)
        , m_host(host)
    {
        // The socket came as a child of the server; from here on it is deleted together with this
        // connection.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &RelayConnection::readHead);
        connect(socket, &QTcpSocket::disconnected, this, &RelayConnection::hangUp);
        // A request that never arrives whole would hold its connection for ever.
        m_requestTimer.setSingleShot(true);
        // The timer is not stopped when a head completes, so `m_started` keeps a late timeout from
        // writing a second answer.
        connect(&m_requestTimer, &QTimer::timeout, this, [this] {
            if (!m_started)
                answerEmpty(408);
        });
        m_requestTimer.start(TranscriptAudioRelay::requestTimeout);
        // Bytes that arrived before `readyRead` was connected raise no further signal, so they are
        // picked up here.
        readHead();
    }

private:
    void readHead()
    {
        if (m_started)
            return;
        m_head += m_socket->readAll();
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > maxHeadSize)
                answerEmpty(431);
            return;
        }
        m_started = true;
        // Splitting at '\n' leaves a '\r' on the lines, which `trimmed` takes off. `value` returns
        // an empty array for a missing part, so a broken request line ends in 405 or 404 and not
        // in an access out of range.
        const QList<QByteArray> lines = m_head.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        m_method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        if (m_method != "GET" && m_method != "HEAD") {
            answerEmpty(405);
            return;
        }
        // Compared byte for byte with the percent-encoded path, so a query string or a different
        // encoding of the same name is a 404.
        if (target != m_path) {
            answerEmpty(404);
            return;
        }
        QByteArray range;
        QByteArray host;
        // Of a field sent twice the last one counts. A line without a colon gets an empty name and
        // matches neither field.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
            if (name == "range")
                range = line.mid(colon + 1).trimmed();
            else if (name == "host")
                host = line.mid(colon + 1).trimmed();
        }
        // `m_host` includes the port. A request without a Host leaves `host` empty and is refused
        // as well.
        if (host != m_host) {
            answerEmpty(403);
            return;
        }
        // Stays empty for HEAD, which asks for the content information alone. Only a GET with a
        // Range sets `m_ranged`, without which `writeHead` does not answer 206.
        std::optional<AudioLoadingRequest::DataRequest> data;
        if (m_method == "GET") {
            data = AudioLoadingRequest::DataRequest{};
            if (!range.isEmpty()) {
                const auto parsed = parseRange(range);
                if (!parsed) {
                    answerEmpty(416);
                    return;
                }
                m_ranged = true;
                data = *parsed;
            }
        }
        m_request = new AudioLoadingRequest(data, true, this);
        // The signals are connected before the request starts, so an answer given during
        // `startDataTask` is not lost.
        connect(m_request, &AudioLoadingRequest::responded, this, &RelayConnection::writeHead);
        connect(m_request, &AudioLoadingRequest::dataReceived, this,
                [this](const QByteArray &bytes) { m_socket->write(bytes); });
        connect(m_request, &AudioLoadingRequest::finished, this, &RelayConnection::finish);
        m_loader.startDataTask(m_request);
    }

    /// "bytes=a-b" or "bytes=a-"; other forms are not asked for by the player.
    static std::optional<AudioLoadingRequest::DataRequest> parseRange(const QByteArray &value)
    {
        if (!value.toLower().startsWith("bytes="))
            return std::nullopt;
        const QByteArray spec = value.mid(6).trimmed();
        const qsizetype dash = spec.indexOf('-');
        // A dash at position 0 is the suffix form "bytes=-500", and a comma means several ranges;
        // both end in 416.
        if (dash <= 0 || spec.contains(','))
            return std::nullopt;
        const auto first = parseWholeNumber(spec.left(dash));
        if (!first || *first < 0)
            return std::nullopt;
        const QByteArray lastText = spec.mid(dash + 1).trimmed();
        // A length of 0 stands for "up to the end of the file".
        if (lastText.isEmpty())
            return AudioLoadingRequest::DataRequest{*first, *first, 0};
        const auto last = parseWholeNumber(lastText);
        if (!last || *last < *first)
            return std::nullopt;
        // Both ends are inclusive: "bytes=100-199" gives offset 100 and length 199 - 100 + 1 =
        // 100.
        return AudioLoadingRequest::DataRequest{*first, *first, *last - *first + 1};
    }

    // Runs on `responded`, or from `finish` when a request succeeded without a head having been
    // written.
    void writeHead()
    {
        const auto information = m_request->contentInformation().value_or(AudioContentInformation{});
        QByteArray head;
        QList<QByteArray> fields;
        if (information.contentType)
            fields.append("Content-Type: " + information.contentType->toLatin1());
        fields.append("Accept-Ranges: bytes");
        const auto total = information.contentLength;
        const auto &data = m_request->dataRequest();
        if (m_ranged && data && total) {
            const qint64 first = m_request->startOffset();
            // The end is cut to the file: with 1000 bytes in total, a start of 900 and a requested
            // length of 1100, `last` is min(2000, 1000) - 1 = 999, which gives "bytes
            // 900-999/1000" and a Content-Length of 100.
            const qint64 last = data->requestedLength > 0 ? std::min(first + data->requestedLength, *total) - 1 : *total - 1;
            head = "HTTP/1.1 206 Partial Content\r\n";
            fields.append("Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                          + QByteArray::number(*total));
            fields.append("Content-Length: " + QByteArray::number(std::max<qint64>(last - first + 1, 0)));
        } else {
            head = "HTTP/1.1 200 OK\r\n";
            // Without a known total the field is left out, and the closing of the connection marks
            // the end of the body.
            if (total)
                fields.append("Content-Length: " + QByteArray::number(*total));
        }
        fields.append("Connection: close");
        for (const QByteArray &field : fields)
            head += field + "\r\n";
        m_socket->write(head + "\r\n");
        m_headWritten = true;
    }

    void finish()
    {
        const std::exception_ptr error = m_request->error();
        if (!error) {
            if (!m_headWritten)
                writeHead();
            // Bytes still waiting in the socket are sent before it closes; `disconnected` then
            // leads to `hangUp`.
            m_socket->disconnectFromHost();
            return;
        }
        if (m_headWritten) {
            // The player must not take a cut body for the whole.
            m_socket->abort();
            // `abort` may already have reached `hangUp` through `disconnected`; a second
            // `deleteLater` changes nothing.
            deleteLater();
            return;
        }
        // An upstream failure code from 400 up is passed on, so a 404 stays a 404; a lower code or
        // another kind of exception becomes 502.
        int status = 502;
        try {
            std::rethrow_exception(error);
        } catch (const AudioStreamError &failure) {
            if (failure.code() >= 400)
                status = failure.code();
        } catch (...) {
        }
        answerEmpty(status);
    }

    // Ends the connection with a bare status. Setting `m_started` makes later bytes and the
    // request timer do nothing.
    void answerEmpty(int status)
    {
        m_started = true;
        m_socket->write("HTTP/1.1 " + QByteArray::number(status) + " Relay\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        m_headWritten = true;
        m_socket->disconnectFromHost();
    }

    // Reached after a normal end as well as when the player leaves early, so only a request still
    // running is cancelled.
    void hangUp()
    {
        if (m_request && !m_request->isFinished())
            m_loader.scheduleTaskCancellation(m_request);
        deleteLater();
    }

    QTcpSocket *m_socket;
    AuthenticatedTranscriptAudioResourceLoader &m_loader;
    QByteArray m_path;
    QByteArray m_host;
    QTimer m_requestTimer;
    QByteArray m_head;
    QByteArray m_method;
    QPointer<AudioLoadingRequest> m_request;
    bool m_started = false;
    bool m_ranged = false;
    // Tells `finish` whether a failure can still be sent as a status or has to cut the connection.
    bool m_headWritten = false;
};

// Fills 16 bytes as four 32-bit words from the system's random source, which gives 32 hex digits.
QByteArray unguessableSegment()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return bytes.toHex();
}

} // namespace

// The path is fixed for the relay's life. Percent-encoding also covers '/', so a file name holding
// one remains a single path segment.
TranscriptAudioRelay::TranscriptAudioRelay(AuthenticatedTranscriptAudioResourceLoader &loader, const QString &fileName,
                                           QObject *parent)
    : QObject(parent)
    , m_loader(loader)
    , m_path('/' + unguessableSegment() + '/'
             + QUrl::toPercentEncoding(fileName.isEmpty() ? QStringLiteral("audio.ogg") : fileName))
{
    connect(&m_server, &QTcpServer::newConnection, this, &TranscriptAudioRelay::accept);
}

TranscriptAudioRelay::~TranscriptAudioRelay()
{
    m_server.close();
}

// A repeated call keeps the port already bound, so an address handed out by `url` stays valid.
bool TranscriptAudioRelay::listen()
{
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl TranscriptAudioRelay::url() const
{
    if (!m_server.isListening())
        return {};
    return QUrl(QLatin1String("http://127.0.0.1:") + QString::number(m_server.serverPort())
                + QString::fromLatin1(m_path));
}

void TranscriptAudioRelay::accept()
{
    const QByteArray host = "127.0.0.1:" + QByteArray::number(m_server.serverPort());
    // One `newConnection` may stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A socket over the limit is answered without reading its request. It is not counted, and
        // it deletes itself once disconnected.
        if (m_connections >= maxConnections) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write("HTTP/1.1 503 Relay\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            continue;
        }
        auto *connection = new RelayConnection(socket, m_loader, m_path, host, this);
        ++m_connections;
        // `deleteLater` waits for the event loop, so even a connection that ends within its
        // constructor is counted and connected here before `destroyed` takes it off again.
        connect(connection, &QObject::destroyed, this, [this] { --m_connections; });
    }
}

} // namespace quendel
