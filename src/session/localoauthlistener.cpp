/*
 * Runs a small HTTP server on the loopback address until one redirect has been accepted, then
 * gives its query items to a coroutine. Bytes go from acceptConnections through readFrom, which
 * collects the header, to handleRequest, which answers and calls complete() for an accepted
 * redirect. Result and waiter may come in either order: m_callbackWait holds a waiter without a
 * result, m_pendingResult a result without a waiter. m_didFinish marks the run as over until the
 * next start(), which must come first because it yields the port.
 */
#include "session/localoauthlistener.h"

#include "core/applog.h"
#include "core/error.h"
#include "session/autherror.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroFuture>
#include <sys/socket.h>

namespace quendel {

namespace {

const QByteArray headerTerminator = QByteArrayLiteral("\r\n\r\n");
// The size is checked after each chunk, so a header buffer exceeds maxHeaderBytes by at most this
// much.
constexpr qint64 readChunkBytes = 4096;
/// How long an answered connection waits for the client to close it.
constexpr int answeredLingerMs = 2000;

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    default: return "Method Not Allowed";
    }
}

/// The query's named items, form-decoded ("+" is a space, then percent-decoding); items without "="
/// are skipped. None when a name repeats (a parameter must not be repeated in an authorization
/// response).
std::optional<QMap<QString, QString>> parseQuery(const QString &query)
{
    QMap<QString, QString> items;
    if (query.isEmpty())
        return items;
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        // Only the first "=" separates, so "a=b=c" gives the value "b=c".
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // "+" is replaced before percent-decoding, so an encoded plus survives: "x+y%2Bz" becomes
        // "x y+z".
        const auto decoded = [](QString text) {
            return QUrl::fromPercentEncoding(text.replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        };
        const QString name = decoded(piece.left(equals));
        const QString value = decoded(piece.mid(equals + 1));
        // Names are compared after decoding, so "a=1&%61=2" counts as a repeat.
        if (items.contains(name))
            return std::nullopt;
        items.insert(name, value);
    }
    return items;
}

} // namespace

LocalOAuthListener::LocalOAuthListener(QString callbackPath, const QString &successPage, const QString &notFoundPage,
                                       CallbackFilter filter, QObject *parent)
    : QObject(parent)
    , m_callbackPath(std::move(callbackPath))
    , m_responseData(successPage.toUtf8())
    , m_notFoundData(notFoundPage.toUtf8())
    , m_filter(std::move(filter))
{
}

// Fails a remaining waiter so that its coroutine resumes with an error. awaitCallback uses no
// member after its co_await, so it can resume once this object is gone.
LocalOAuthListener::~LocalOAuthListener()
{
    if (m_callbackWait)
        resolve(std::exchange(m_callbackWait, nullptr),
                {std::nullopt, std::make_exception_ptr(AuthError(AuthError::Kind::ListenerFailed))});
}

quint16 LocalOAuthListener::start()
{
    // Ends an earlier run first. tearDown sets m_didFinish, so the flag has to be cleared after
    // it; in the other order every new connection would be aborted.
    tearDown(AuthError(AuthError::Kind::UserCancelled));
    m_didFinish = false;
    auto *server = new QTcpServer(this);
    // Port 0 lets the system choose a free port, which is read back below for the caller.
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        log(QStringLiteral("Local OAuth listener failed to start: ") + server->errorString(), AppLogLevel::Error,
            QStringLiteral("auth"));
        delete server;
        throw AuthError(AuthError::Kind::ListenerFailed);
    }
    m_server = server;
    connect(server, &QTcpServer::newConnection, this, &LocalOAuthListener::acceptConnections);
    connect(server, &QTcpServer::acceptError, this, [this, server] {
        log(QStringLiteral("Local OAuth listener failed: ") + server->errorString(), AppLogLevel::Error,
            QStringLiteral("auth"));
        complete({std::nullopt, std::make_exception_ptr(AuthError(AuthError::Kind::ListenerFailed))});
    });
    const quint16 port = server->serverPort();
    log(QStringLiteral("Local OAuth listener ready on port %1.").arg(port), AppLogLevel::Debug, QStringLiteral("auth"));
    return port;
}

bool LocalOAuthListener::isListening() const
{
    return m_server && m_server->isListening();
}

QCoro::Task<OAuthCallbackPayload> LocalOAuthListener::awaitCallback(CancellationToken token)
{
    auto wait = std::make_shared<QPromise<OAuthCallbackPayload>>();
    wait->start();
    QFuture<OAuthCallbackPayload> future = wait->future();
    // Declared outside the branches so that it lives in the coroutine frame until the wait is
    // over.
    CancellationToken::Registration registration;
    // The redirect came before anyone waited. The result is handed out once; a further call finds
    // only m_didFinish and fails with UserCancelled.
    if (m_pendingResult) {
        resolve(wait, *std::exchange(m_pendingResult, std::nullopt));
    } else if (m_didFinish) {
        resolve(wait, {std::nullopt, std::make_exception_ptr(AuthError(AuthError::Kind::UserCancelled))});
    } else {
        if (m_callbackWait)
            abandonWait(m_callbackWait);
        m_callbackWait = wait;
        QPointer<LocalOAuthListener> self(this);
        // The cancellation is posted to the application object's event loop, so the listener is
        // touched there and not inside the cancelling call. The QPointer covers a listener deleted
        // before the posted call runs.
        registration = token.onCancel([self, wait] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, wait] {
                    if (self)
                        self->abandonWait(wait);
                },
                Qt::QueuedConnection);
        });
    }
    co_return co_await future;
}

void LocalOAuthListener::abandonWait(const Wait &wait)
{
    // A posted cancellation can arrive after its wait was resolved; finishing the promise again is
    // avoided by comparing identity.
    if (m_callbackWait != wait)
        return;
    m_callbackWait.reset();
    resolve(wait, {std::nullopt, std::make_exception_ptr(AuthError(AuthError::Kind::UserCancelled))});
}

void LocalOAuthListener::stop()
{
    tearDown(AuthError(AuthError::Kind::UserCancelled));
}

// Leaves accepted sockets alone: they can still get an answer, but complete() ignores their
// result. Setting m_didFinish makes a later awaitCallback fail at once instead of waiting for a
// server that is gone.
void LocalOAuthListener::tearDown(const AuthError &error)
{
    closeServer();
    if (m_callbackWait)
        resolve(std::exchange(m_callbackWait, nullptr), {std::nullopt, std::make_exception_ptr(error)});
    m_pendingResult.reset();
    m_didFinish = true;
}

void LocalOAuthListener::closeServer()
{
    if (!m_server)
        return;
    m_server->close();
    // This can run inside one of the server's own signals, so the object must outlive the current
    // call.
    m_server->deleteLater();
    m_server = nullptr;
}

// Needs either a payload or an error, and may be called once per wait, since finish() ends the
// promise.
void LocalOAuthListener::resolve(const Wait &wait, const Result &result)
{
    if (result.payload)
        wait->addResult(*result.payload);
    else
        wait->setException(result.error);
    wait->finish();
}

void LocalOAuthListener::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (m_didFinish) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Connections outlive the server object, so that one accepted before the first result is still answered.
        socket->setParent(this);
        // An entry in m_buffers means the request is not yet answered. The timer, the read
        // handlers and readFrom all rely on this to answer a socket only once.
        m_buffers.insert(socket, {});
        m_connections.append(socket);
        // The oldest connection gives way, so idle ones cannot keep a new redirect out.
        while (m_connections.size() > maxConnections)
            dropConnection(m_connections.takeFirst());
        QTimer::singleShot(requestTimeout, socket, [this, socket] {
            if (m_buffers.contains(socket))
                dropConnection(socket);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The client has finished sending. readFrom may answer and remove the buffer, hence the
        // second check; a header without its blank line is judged as it stands.
        connect(socket, &QTcpSocket::readChannelFinished, this, [this, socket] {
            readFrom(socket);
            if (m_buffers.contains(socket))
                handleRequest(m_buffers.take(socket), socket);
        });
        // A failing connection (a port scan, a browser's abandoned pre-connection) ends only itself.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            // A remote close is left to readChannelFinished, which still handles the bytes
            // received before it.
            if (error != QAbstractSocket::RemoteHostClosedError)
                dropConnection(socket);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] {
            m_buffers.remove(socket);
            m_connections.removeOne(socket);
        });
    }
}

// Clears both containers by hand, because the disconnect also cuts the destroyed handler that
// would do it. The disconnect comes before abort(), whose signals would otherwise call back into
// this listener.
void LocalOAuthListener::dropConnection(QTcpSocket *socket)
{
    m_buffers.remove(socket);
    m_connections.removeOne(socket);
    // Nothing it still has queued reaches this listener.
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void LocalOAuthListener::readFrom(QTcpSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end()) {
        socket->readAll(); // the request was already answered; the body is never read
        return;
    }
    while (socket->bytesAvailable() > 0) {
        it->append(socket->read(readChunkBytes));
        // The whole buffer is searched each time, so a terminator split between two chunks is
        // found.
        const qsizetype end = it->indexOf(headerTerminator);
        if (end >= 0) {
            const QByteArray request = it->left(end);
            // Erasing first marks the request as taken before it is answered. It also invalidates
            // the iterator, so the header is copied out beforehand and the loop ends here.
            m_buffers.erase(it);
            handleRequest(request, socket);
            return;
        }
        if (it->size() > maxHeaderBytes) {
            handleRequest(m_buffers.take(socket), socket);
            return;
        }
    }
}

// Judges the first non-empty line alone; header fields are not looked at. Every refusal returns
// before complete(), so the listener keeps waiting for the right redirect.
void LocalOAuthListener::handleRequest(const QByteArray &request, QTcpSocket *socket)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(request);
    if (decoder.hasError())
        return sendResponse(400, socket);
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return sendResponse(400, socket);
    // "GET /cb?x=1 HTTP/1.1" yields three pieces, of which the method and the target are used.
    const QStringList pieces = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return sendResponse(400, socket);
    if (pieces[0].toUpper() != QLatin1String("GET"))
        return sendResponse(405, socket);
    const QString &target = pieces[1];
    if (!QUrl(QStringLiteral("http://localhost") + target, QUrl::StrictMode).isValid())
        return sendResponse(400, socket);
    // The raw target is compared, since QUrl would fold "." and ".." segments.
    const QString withoutFragment = target.section(QLatin1Char('#'), 0, 0);
    // For "/cb?x=1#f" the fragment is already cut, the question mark is at index 3, the path is
    // "/cb" and the query "x=1".
    const qsizetype question = withoutFragment.indexOf(QLatin1Char('?'));
    const QString path = question < 0 ? withoutFragment : withoutFragment.left(question);
    if (path != m_callbackPath)
        return sendResponse(404, socket);
    const auto items = parseQuery(question < 0 ? QString() : withoutFragment.mid(question + 1));
    if (!items)
        return sendResponse(400, socket);
    // The filter counts only until the first result. Afterwards a repeated redirect on an open
    // connection still gets the success page, while complete() ignores it.
    if (!m_didFinish && m_filter && !m_filter(*items))
        return sendResponse(400, socket);
    sendResponse(200, socket);
    complete({OAuthCallbackPayload{*items}, nullptr});
}

void LocalOAuthListener::sendResponse(int status, QTcpSocket *socket)
{
    const QByteArray &body = status == 200 ? m_responseData : m_notFoundData;
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    bytes += "Content-Type: text/html; charset=utf-8\r\n";
    // The body is already UTF-8, so its size is the byte count this field requires.
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "Cache-Control: no-store\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += body;
    socket->write(bytes);
    closeAfterAnswer(socket);
}

void LocalOAuthListener::closeAfterAnswer(QTcpSocket *socket)
{
    // Closing with unread bytes from the client would reset the connection and could destroy the
    // answer before the browser reads it: stop reading (what still comes is dropped), send the
    // answer with our end shut for writing, then close once the client has closed or after a while.
    m_buffers.remove(socket);
    // shutdown() acts on the descriptor beneath Qt's write buffer, so it must wait until that
    // buffer is empty or the rest of the answer would be lost.
    const auto shutWriting = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, shutWriting);
    socket->flush();
    // Covers the case where flush() has already written everything; otherwise bytesWritten
    // triggers it later.
    shutWriting();
    connect(socket, &QTcpSocket::readChannelFinished, socket, [socket] { socket->disconnectFromHost(); });
    QTimer::singleShot(answeredLingerMs, socket, [socket] { socket->disconnectFromHost(); });
}

// The first result wins, be it a redirect or an accept error. It goes to the waiter or is kept for
// the next awaitCallback, and then the port is closed.
void LocalOAuthListener::complete(Result result)
{
    if (m_didFinish)
        return;
    m_didFinish = true;
    if (m_callbackWait)
        resolve(std::exchange(m_callbackWait, nullptr), result);
    else
        m_pendingResult = std::move(result);
    closeServer();
}

} // namespace quendel
