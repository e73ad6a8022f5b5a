#pragma once

#include "core/cancellationtoken.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QIODevice;

namespace quendel {

/// The object store's answer to one PUT.
struct PresignedPutResponse {
    int statusCode = 0;
    /// The "ETag" header exactly as sent, when there was one.
    std::optional<QString> etag;
};

/// Sends bytes to the object store's presigned addresses. The request carries no header of its
/// own (no Authorization, no Content-Type): the address itself is the credential, and a header
/// the signature did not cover would make the store refuse it. Main thread; owns its network
/// manager, so nothing outlives a call on a coroutine's stack.
class PresignedPutSender : public QObject {
    Q_OBJECT
public:
    using BytesSentHandler = std::function<void(qint64 bytesSent)>;

    static constexpr int transferTimeoutMs = 60'000;

    explicit PresignedPutSender(QObject *parent = nullptr);
    /// A send still under way ends as a cancellation, on the next turn of the event loop.
    ~PresignedPutSender() override;

    /// Only https addresses are used, and http ones whose host is this computer's loopback (the
    /// stand-in service in tests). Anything else, "file:" above all, would let a reply of the
    /// service write somewhere it should not.
    static bool isAcceptedAddress(const QUrl &url);

    /// Streams the file at `path` to `url` with `method`. Throws `MultipartUploadError::insecureUploadURL`
    /// for a refused address (before anything is opened or sent), `UploadFileError` when the file
    /// cannot be opened, `TransportError` when the transfer fails (a cancelled `token` aborts it
    /// and counts as a cancellation) and `MultipartUploadError::invalidResponse` for an answer
    /// that is not HTTP.
    QCoro::Task<PresignedPutResponse> putFile(QUrl url, QByteArray method, QString path, BytesSentHandler onBytesSent,
                                              CancellationToken token = {});
    /// Sends `bytes` to `url` by PUT; errors as `putFile`.
    QCoro::Task<PresignedPutResponse> putBytes(QUrl url, QByteArray bytes, BytesSentHandler onBytesSent,
                                               CancellationToken token = {});

    QNetworkAccessManager &networkAccessManager() { return m_network; }

private:
    QCoro::Task<PresignedPutResponse> finish(QNetworkReply *sent, BytesSentHandler onBytesSent, CancellationToken token);

    QNetworkAccessManager m_network;
};

} // namespace quendel
