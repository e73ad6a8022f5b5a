#pragma once

#include <QHash>
#include <QLocalSocket>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quendel {

/// Keeps Quendel to one running instance per user. The first instance listens on a local socket
/// in the user's private runtime folder; a later launch hands its addresses to it and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// `socketPath` is an absolute path; `socketPathForUser()` gives the application's.
    explicit SingleInstance(QString socketPath, QObject *parent = nullptr);

    /// "<runtime folder>/io.tarnelo.Quendel.instance" ($XDG_RUNTIME_DIR, private to the user).
    static QString socketPathForUser();

    /// True when another instance took `addresses` (possibly none, which just raises it). They go
    /// over as sent, one a line; an address with a line break is left out.
    bool forwardToRunningInstance(const QStringList &addresses);
    /// Becomes the running instance. False when the socket cannot be made.
    bool listen();

signals:
    /// Another launch asked this instance to come to the front, handing over its addresses.
    void activationRequested(const QStringList &addresses);

private:
    void acceptConnection();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    // Declared before the server: the server's sockets, deleted with it, take their buffers out.
    QHash<QLocalSocket *, QByteArray> m_buffers;
    QLocalServer m_server;
};

} // namespace quendel
