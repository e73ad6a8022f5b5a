/*
 * Sends a file or a byte array to a presigned address and returns the HTTP status with the ETag.
 * Both put methods check the address and the token, start the request on m_network and leave the
 * rest to finish(), which reports progress, links the token to the reply and waits for the end.
 * HTTP error statuses are returned as ordinary answers for the caller to judge.
 */
#include "recording/flow/presignedputsender.h"

#include "api/replystatus.h"
#include "core/error.h"
#include "core/secureaddress.h"
#include "recording/flow/multipartuploaderror.h"
#include "recording/flow/uploadfileerror.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace quendel {

namespace {

QNetworkRequest presignedRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // The limit applies to a stall without any data moving, not to the whole transfer, so a long
    // upload that keeps progressing is not cut off.
    request.setTransferTimeout(PresignedPutSender::transferTimeoutMs);
    return request;
}

void requireAcceptedAddress(const QUrl &url)
{
    if (!PresignedPutSender::isAcceptedAddress(url))
        throw MultipartUploadError(MultipartUploadError::insecureUploadURL);
}

} // namespace

PresignedPutSender::PresignedPutSender(QObject *parent)
    : QObject(parent)
{
}

PresignedPutSender::~PresignedPutSender()
{
    // This has to happen in the destructor body, while m_network and its replies still exist;
    // members are destroyed after it.
    abandonReplies(m_network);
}

bool PresignedPutSender::isAcceptedAddress(const QUrl &url)
{
    return isSecureOrLoopbackAddress(url);
}

QCoro::Task<PresignedPutResponse> PresignedPutSender::putFile(QUrl url, QByteArray method, QString path,
                                                              BytesSentHandler onBytesSent, CancellationToken token)
{
    requireAcceptedAddress(url);
    token.throwIfCancelled();
    // The network layer reads from the file while it sends, so the file lives on the heap and not
    // in this scope.
    auto *file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        // The reason is copied out before the file object that holds it is deleted.
        const QString reason = file->errorString();
        delete file;
        throw UploadFileError(path, reason);
    }
    QNetworkReply *reply = m_network.sendCustomRequest(presignedRequest(url), method, file);
    // From here the reply owns the file, and deleting the reply deletes it too.
    file->setParent(reply);
    co_return co_await finish(reply, std::move(onBytesSent), std::move(token));
}

QCoro::Task<PresignedPutResponse> PresignedPutSender::putBytes(QUrl url, QByteArray bytes, BytesSentHandler onBytesSent,
                                                               CancellationToken token)
{
    requireAcceptedAddress(url);
    token.throwIfCancelled();
    QNetworkReply *reply = m_network.sendCustomRequest(presignedRequest(url), QByteArrayLiteral("PUT"), bytes);
    co_return co_await finish(reply, std::move(onBytesSent), std::move(token));
}

QCoro::Task<PresignedPutResponse> PresignedPutSender::finish(QNetworkReply *sent, BytesSentHandler onBytesSent,
                                                             CancellationToken token)
{
    ScopedReply owner{sent};
    if (onBytesSent) {
        // The reply is also the context object, so the connection ends with it.
        connect(sent, &QNetworkReply::uploadProgress, sent, [onBytesSent](qint64 bytesSent, qint64 bytesTotal) {
            // The network layer closes a transfer with a (0, 0) report, which is no progress.
            if (bytesTotal > 0)
                onBytesSent(bytesSent);
        });
    }
    QPointer<QNetworkReply> watched = owner.reply;
    // The token may be cancelled on any thread; the abort runs on the reply's.
    CancellationToken::Registration abortOnCancel = token.onCancel([watched] {
        QMetaObject::invokeMethod(
            watched, [watched] { if (watched) watched->abort(); }, Qt::QueuedConnection);
    });
    co_await ReplyFinished(owner.reply.data());
    // The registration is dropped once the wait is over, as there is nothing left to abort.
    abortOnCancel.reset();
    // The reply can be destroyed during the wait, so the pointer is tested before anything is read
    // from it.
    if (!owner.reply)
        throw CancellationError();
    // A transfer aborted for the token is a cancellation, not a failure.
    if (owner.reply->error() == QNetworkReply::OperationCanceledError && token.isCancelled())
        throw CancellationError();
    const std::optional<int> status = finishedReplyStatus(*owner.reply);
    if (!status)
        throw MultipartUploadError(MultipartUploadError::invalidResponse);
    PresignedPutResponse response{*status, std::nullopt};
    if (owner.reply->hasRawHeader("ETag"))
        response.etag = QString::fromUtf8(owner.reply->rawHeader("ETag"));
    co_return response;
}

} // namespace quendel
