#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <chrono>

class QAbstractSocket;

namespace quendel {

/// A network manager whose http and https replies are read by this application's own HTTP/1.1
/// reader instead of Qt's: Qt's reader takes a whole announced chunk into memory whatever read
/// buffer a reply has, reads a head without end, and may take a cut body for a whole one. Here a
/// reply never holds more unread than its read buffer (the socket is read only as the reply is),
/// a head has a size limit and a deadline, a body cut off ends as an error at once, redirects
/// follow `redirectPolicyAllows`, and connections are kept alive per origin. Other schemes go to Qt.
class BoundedNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit BoundedNetworkAccessManager(QObject *parent = nullptr);
    ~BoundedNetworkAccessManager() override;

    /// The most a response head may take, interim (1xx) heads included.
    static constexpr qsizetype maximumHeadBytes = 64 * 1024;
    /// The head must be whole this long after the request started, or within the request's transfer
    /// timeout when it has one.
    static constexpr std::chrono::milliseconds headDeadline{30'000};
    /// What a socket holds unread: the network is read only as far as the reply is.
    static constexpr qint64 socketReadBytes = 64 * 1024;

    /// Hands out an idle connection to `origin` kept from an earlier reply, or null.
    QAbstractSocket *takeConnection(const QString &origin);
    /// Keeps `socket`, whose reply ended cleanly, for the next request to `origin`.
    void keepConnection(const QString &origin, QAbstractSocket *socket);
    /// Connections opened so far (for tests of connection reuse).
    int connectionsOpened() const { return m_connectionsOpened; }
    void noteConnectionOpened() { ++m_connectionsOpened; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    void dropConnection(QAbstractSocket *socket);

    QHash<QString, QList<QPointer<QAbstractSocket>>> m_idle;
    int m_connectionsOpened = 0;
};

} // namespace quendel
