#include "platform/singleinstance/singleinstance.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace quendel {

namespace {

// A launch hands over a few addresses; anything longer is not ours.
constexpr qint64 maxMessageSize = 64 * 1024;
constexpr int connectTimeoutMs = 1000;
constexpr int readTimeoutMs = 2000;

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

QString SingleInstance::socketPathForUser()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return folder + QStringLiteral("/io.tarnelo.Quendel.instance");
}

bool SingleInstance::forwardToRunningInstance(const QStringList &addresses)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    QByteArray message;
    for (const QString &address : addresses) {
        if (!address.isEmpty() && !address.contains(QLatin1Char('\n')) && !address.contains(QLatin1Char('\r')))
            message += address.toUtf8() + '\n';
    }
    message += '\n'; // An empty line ends the message.
    socket.write(message);
    if (!socket.waitForBytesWritten(connectTimeoutMs))
        return false;
    // The running instance closes the connection once it has read everything.
    socket.waitForDisconnected(readTimeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    // Listening with access options replaces whatever file is at the path, a live instance's
    // socket included, so first ask whether someone answers there.
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    if (probe.waitForConnected(connectTimeoutMs))
        return false;
    // A socket file that nobody answers on is what a crashed instance leaves behind.
    QLocalServer::removeServer(m_socketPath);
    return m_server.listen(m_socketPath);
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readMessage(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket]() { m_buffers.remove(socket); });
        // A launch that connects and never finishes its message is dropped.
        QTimer::singleShot(readTimeoutMs, socket, [socket]() {
            socket->abort();
            socket->deleteLater();
        });
    }
}

void SingleInstance::readMessage(QLocalSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    if (buffer.size() > maxMessageSize) {
        m_buffers.remove(socket);
        socket->abort();
        return;
    }
    if (buffer != "\n" && !buffer.endsWith("\n\n"))
        return;
    const QByteArray message = m_buffers.take(socket);
    QStringList addresses;
    for (const QByteArray &line : message.split('\n')) {
        if (!line.isEmpty())
            addresses.append(QString::fromUtf8(line));
    }
    socket->disconnectFromServer();
    emit activationRequested(addresses);
}

} // namespace quendel
