#pragma once

#include "core/cancellationtoken.h"
#include "session/oauthcallbackpayload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace quendel {

class AuthError;

/// The one-shot HTTP/1.1 server on 127.0.0.1 that receives the browser's sign-in redirect. It
/// answers every request with a small page and hands the query of the first accepted redirect to
/// the waiting sign-in; after that it accepts no further connection. A request must arrive whole
/// within `requestTimeout`, and at most `maxConnections` are held at once (the audio relay's
/// limits); a connection past that closes the one held longest, so connections left half-open by
/// anyone on this machine cannot keep the browser's redirect out. Lives on the main thread; its
/// sockets never block it.
class LocalOAuthListener : public QObject {
    Q_OBJECT
public:
    /// Decides whether a redirect belongs to the waiting sign-in. One that does not is answered 400
    /// and ignored, so a stray or forged request cannot end the sign-in.
    using CallbackFilter = std::function<bool(const QMap<QString, QString> &queryItems)>;

    static constexpr qsizetype maxHeaderBytes = 32768;
    static constexpr std::chrono::seconds requestTimeout{5};
    static constexpr int maxConnections = 16;

    LocalOAuthListener(QString callbackPath, const QString &successPage, const QString &notFoundPage,
                       CallbackFilter filter = {}, QObject *parent = nullptr);
    ~LocalOAuthListener() override;

    /// Ends any previous run, then listens on 127.0.0.1 at a port the system picks and returns it.
    /// Throws `AuthError` ListenerFailed when the port cannot be opened.
    quint16 start();

    /// The first accepted redirect's query, or its failure. Fails with UserCancelled after `stop()`
    /// or once `token` is cancelled (the listener keeps running and holds a later result for the next
    /// call), and with ListenerFailed when the listener itself fails or is destroyed.
    QCoro::Task<OAuthCallbackPayload> awaitCallback(CancellationToken token = {});

    /// Stops listening and fails a pending wait with UserCancelled.
    void stop();

    /// True while connections are accepted.
    bool isListening() const;

private:
    struct Result {
        std::optional<OAuthCallbackPayload> payload;
        std::exception_ptr error;
    };
    using Wait = std::shared_ptr<QPromise<OAuthCallbackPayload>>;

    void acceptConnections();
    void readFrom(QTcpSocket *socket);
    void handleRequest(const QByteArray &request, QTcpSocket *socket);
    void sendResponse(int status, QTcpSocket *socket);
    void closeAfterAnswer(QTcpSocket *socket);
    void dropConnection(QTcpSocket *socket);
    void complete(Result result);
    void tearDown(const AuthError &error);
    void closeServer();
    void abandonWait(const Wait &wait);
    static void resolve(const Wait &wait, const Result &result);

    QString m_callbackPath;
    QByteArray m_responseData;
    QByteArray m_notFoundData;
    CallbackFilter m_filter;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    /// Every open connection, oldest first.
    QList<QTcpSocket *> m_connections;
    Wait m_callbackWait;
    std::optional<Result> m_pendingResult;
    bool m_didFinish = false;
};

} // namespace quendel
