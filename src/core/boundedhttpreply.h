#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <optional>

class QAbstractSocket;

namespace quendel {

class BoundedNetworkAccessManager;

/// One HTTP/1.1 exchange of `BoundedNetworkAccessManager`, read as the reply's reader reads it:
/// the socket holds little, the body waits in the reply up to its read buffer, and every line of a
/// head, chunk size or trailer is bounded. Followed redirects are read as the final reply.
class BoundedHttpReply : public QNetworkReply {
    Q_OBJECT
public:
    BoundedHttpReply(BoundedNetworkAccessManager &manager, QNetworkAccessManager::Operation operation,
                     const QNetworkRequest &request, QByteArray verb, QByteArray body);
    ~BoundedHttpReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Stage { Connecting, Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, BodyToClose, Done };

    void start();
    void adopt(QAbstractSocket *socket);
    void send();
    void scheduleRead();
    void readSome();
    void readHead();
    void takeHead();
    void readBody();
    void append(QByteArray bytes);
    void endOfStream();
    void onSocketError();
    void followRedirect(const QUrl &target);
    void complete();
    void fail(NetworkError code, const QString &text);
    void releaseSocket(bool keep);
    /// A line of at most `budget` bytes without its line end; nullopt while it is still coming
    /// (or when it passed the budget: the reply has then failed).
    std::optional<QByteArray> takeLine(qsizetype budget);
    qint64 bodyRoom() const;
    bool inBody() const;
    int transferTimeout() const;

    QPointer<BoundedNetworkAccessManager> m_manager;
    QByteArray m_verb;
    QByteArray m_body;
    QNetworkRequest m_sentRequest;
    QAbstractSocket *m_socket = nullptr;
    QString m_origin;
    bool m_reused = false;
    bool m_retried = false;
    bool m_keepAlive = true;
    int m_redirects = 0;
    bool m_socketClosed = false;
    Stage m_stage = Stage::Connecting;
    QByteArray m_line;
    qsizetype m_headBytes = 0;
    bool m_responseStarted = false;
    int m_status = 0;
    bool m_http10 = false;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headerLines;
    qint64 m_remaining = 0;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    /// The body read from the socket and not yet by the reply's reader, in pieces as they came.
    std::deque<QByteArray> m_unread;
    qsizetype m_frontOffset = 0;
    qint64 m_unreadBytes = 0;
    QTimer m_headTimer;
    QTimer m_transferTimer;
    bool m_readScheduled = false;
};

} // namespace quendel
