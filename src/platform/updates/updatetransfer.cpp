/*
 * Runs the updater's two HTTP transfers as coroutines: one gathers a small body in memory, the
 * other streams a large one into a new file. Both tie the reply to a deadline and the cancellation
 * token before they first wait. Once the wait ends they ask why in a fixed order: reply gone,
 * cancelled, late, and only then the reply's own status and error. The order matters because
 * cancelling aborts the reply, whose error would otherwise be taken for the cause.
 */
#include "platform/updates/updatetransfer.h"

#include "core/error.h"
#include "core/replydeadline.h"
#include "core/replysizelimit.h"
#include "core/secureaddress.h"
#include "core/transfererror.h"
#include "platform/updates/updateerror.h"

#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QCoro/QCoroIODevice>
#include <QCoro/QCoroNetworkReply>
#include <memory>

namespace quendel {

namespace {

// Deletes through the event loop: a waiting coroutine can resume inside one of the reply's own
// signals, and deleting the reply there would destroy an object still in use.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};
using OwnedReply = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The abort is queued, so the waiting coroutine never resumes inside the canceller's call.
CancellationToken::Registration abortOnCancel(const CancellationToken &token, QNetworkReply *reply)
{
    // The guard is tested again inside the queued call, as the reply can be deleted between the
    // cancel and that call.
    QPointer<QNetworkReply> guarded = reply;
    return token.onCancel([guarded] {
        QMetaObject::invokeMethod(
            guarded, [guarded] { if (guarded) guarded->abort(); }, Qt::QueuedConnection);
    });
}

// Throws for a failed transfer or a status outside 200 to 299.
void checkFinished(const QNetworkReply &reply, const CancellationToken &token)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status comes before the reply's error because Qt reports a 404 as an error too; this way
    // it surfaces as "HTTP 404".
    if (status.isValid()) {
        const int code = status.toInt();
        if (code < 200 || code > 299)
            throw UpdateError(UpdateError::Kind::BadServerResponse, QStringLiteral("HTTP ") + QString::number(code));
    }
    if (reply.error() != QNetworkReply::NoError) {
        // An abort counts as a cancellation only if the token was cancelled as well, since other
        // limits on a reply can abort it too.
        throwTransferFailure(reply, reply.error() == QNetworkReply::OperationCanceledError && token.isCancelled());
    }
    // A reply without an error but also without an HTTP status is not taken as a success.
    if (!status.isValid())
        throw UpdateError(UpdateError::Kind::BadServerResponse);
}

} // namespace

bool isAllowedUpdateAddress(const QUrl &url, bool allowLoopbackHttp)
{
    return allowLoopbackHttp ? isSecureOrLoopbackAddress(url) : isSecureAddress(url);
}

UpdateTransfer::UpdateTransfer(QObject *parent, std::chrono::milliseconds feedDeadline,
                               std::chrono::milliseconds packageDeadline)
    : QObject(parent)
    , m_feedDeadline(feedDeadline)
    , m_packageDeadline(packageDeadline)
{
}

QCoro::Task<QByteArray> UpdateTransfer::fetch(QNetworkRequest request, CancellationToken token)
{
    token.throwIfCancelled();
    ReplySizeLimit::prepare(request);
    OwnedReply owner(m_network.get(request));
    // Turns null if the reply is destroyed during the wait, which the check afterwards relies on.
    QPointer<QNetworkReply> reply = owner.get();
    ReplySizeLimit limit(reply, maximumFeedSize);
    limit.collectBody();
    const ReplyDeadline deadline(reply, m_feedDeadline);
    auto registration = abortOnCancel(token, reply);
    co_await limit.whole();
    // No later cancel can queue an abort from here on; one that came earlier is caught by the
    // token check below.
    registration.reset();
    if (!reply)
        throw CancellationError();
    token.throwIfCancelled();
    if (deadline.passed())
        throw TransferDeadlineError();
    if (limit.exceeded())
        throw UpdateError(UpdateError::Kind::FeedTooLarge);
    if (limit.unreadable())
        throw UpdateError(UpdateError::Kind::BadServerResponse);
    checkFinished(*reply, token);
    co_return limit.body();
}

QCoro::Task<void> UpdateTransfer::download(QUrl url, QString destinationPath, std::optional<qint64> expectedLength,
                                           bool allowLoopbackHttp, CancellationToken token)
{
    token.throwIfCancelled();
    if (!isAllowedUpdateAddress(url, allowLoopbackHttp))
        throw UpdateError(UpdateError::Kind::InsecureAddress, url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    // The smaller bound wins: with an expected length of 3 GiB the limit is still 2 GiB, so such a
    // download always ends in SizeMismatch.
    const qint64 limit = std::min(expectedLength.value_or(maximumPackageSize), maximumPackageSize);

    QFile file(destinationPath);
    // NewOnly makes the open fail if the path exists, so new bytes never mix with an older file.
    // When a later step throws, the partial file stays for the caller to remove.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw UpdateError(UpdateError::Kind::StagingFailed, destinationPath);

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Restarts whenever bytes move, so a body trickling in every 30 seconds passes it; the package
    // deadline bounds the whole.
    request.setTransferTimeout(silenceTimeoutMs);
    OwnedReply owner(m_network.get(request));
    QPointer<QNetworkReply> reply = owner.get();
    // Read as it is written: the reply holds no more than this unread.
    reply->setReadBufferSize(256 * 1024);
    const ReplyDeadline deadline(reply, m_packageDeadline);
    auto registration = abortOnCancel(token, reply);
    qint64 received = 0;
    while (reply && !reply->isFinished()) {
        // The wait has no time limit of its own (-1). It also ends when the reply finishes, and
        // the chunk is then possibly empty, which the checks below let through.
        co_await qCoro(reply.data()).waitForReadyRead(-1);
        if (!reply)
            break;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // Checked before the write, so the file never grows past the limit.
        if (received > limit) {
            reply->abort();
            throw UpdateError(UpdateError::Kind::SizeMismatch);
        }
        if (file.write(chunk) != chunk.size())
            throw UpdateError(UpdateError::Kind::StagingFailed, destinationPath);
    }
    registration.reset();
    if (!reply)
        throw CancellationError();
    token.throwIfCancelled();
    if (deadline.passed())
        throw TransferDeadlineError();
    checkFinished(*reply, token);
    // Picks up what arrived after the loop's last read; if the reply finished before the first
    // round, this is the whole body.
    const QByteArray rest = reply->readAll();
    received += rest.size();
    if (received > limit)
        throw UpdateError(UpdateError::Kind::SizeMismatch);
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (file.write(rest) != rest.size() || !file.flush())
        throw UpdateError(UpdateError::Kind::StagingFailed, destinationPath);
    // The manager may report a body cut off mid-way as success: the length decides.
    if (expectedLength && received != *expectedLength)
        throw UpdateError(UpdateError::Kind::SizeMismatch);
}

} // namespace quendel
