#include "api/replystatus.h"

#include "core/error.h"

#include <QPointer>

namespace quendel {

namespace {

// Errors that Qt derives from an HTTP status: the reply itself arrived whole.
bool isStatusError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

} // namespace

CancellationToken::Registration abortOnCancel(QNetworkReply *reply, const std::optional<CancellationToken> &cancellation)
{
    if (!cancellation)
        return {};
    const QPointer<QNetworkReply> watched(reply);
    return cancellation->onCancel([watched] {
        QMetaObject::invokeMethod(
            watched, [watched] { if (watched) watched->abort(); }, Qt::QueuedConnection);
    });
}

std::optional<int> finishedReplyStatus(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isStatusError(reply.error()) || (reply.error() != QNetworkReply::NoError && !status.isValid()))
        throw TransportError(reply.error(), reply.errorString(), false);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

} // namespace quendel
