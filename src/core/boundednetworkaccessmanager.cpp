#include "core/boundednetworkaccessmanager.h"

#include "core/boundedhttpreply.h"

#include <QAbstractSocket>

namespace quendel {

namespace {

/// Idle connections kept per origin; more would only hold sockets the server closes anyway.
constexpr qsizetype keptPerOrigin = 4;

QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return "HEAD";
    case QNetworkAccessManager::GetOperation:
        return "GET";
    case QNetworkAccessManager::PutOperation:
        return "PUT";
    case QNetworkAccessManager::PostOperation:
        return "POST";
    case QNetworkAccessManager::DeleteOperation:
        return "DELETE";
    default:
        return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    }
}

} // namespace

BoundedNetworkAccessManager::BoundedNetworkAccessManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

BoundedNetworkAccessManager::~BoundedNetworkAccessManager() = default;

QNetworkReply *BoundedNetworkAccessManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                          QIODevice *outgoingData)
{
    const QString scheme = request.url().scheme();
    const QByteArray verb = verbOf(operation, request);
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || verb.isEmpty())
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    // Bodies sent here are small and held in memory (a QBuffer from the byte-array overloads).
    const QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    return new BoundedHttpReply(*this, operation, request, verb, body);
}

QAbstractSocket *BoundedNetworkAccessManager::takeConnection(const QString &origin)
{
    auto found = m_idle.find(origin);
    if (found == m_idle.end())
        return nullptr;
    while (!found->isEmpty()) {
        const QPointer<QAbstractSocket> socket = found->takeLast();
        if (!socket)
            continue;
        disconnect(socket, nullptr, this, nullptr);
        // Anything the server sent unasked, or a close, makes the connection useless.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            return socket;
        socket->abort();
        socket->deleteLater();
    }
    return nullptr;
}

void BoundedNetworkAccessManager::keepConnection(const QString &origin, QAbstractSocket *socket)
{
    socket->setParent(this);
    QList<QPointer<QAbstractSocket>> &kept = m_idle[origin];
    kept.append(socket);
    while (kept.size() > keptPerOrigin) {
        if (const QPointer<QAbstractSocket> oldest = kept.takeFirst())
            dropConnection(oldest);
    }
    connect(socket, &QAbstractSocket::readyRead, this, [this, socket] { dropConnection(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { dropConnection(socket); });
}

void BoundedNetworkAccessManager::dropConnection(QAbstractSocket *socket)
{
    for (auto &kept : m_idle)
        kept.removeAll(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

} // namespace quendel
