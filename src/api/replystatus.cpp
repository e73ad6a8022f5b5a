#include "api/replystatus.h"

#include "core/error.h"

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

std::optional<int> finishedReplyStatus(const QNetworkReply &reply, const std::optional<CancellationToken> &cancellation)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isStatusError(reply.error()) || (reply.error() != QNetworkReply::NoError && !status.isValid())) {
        const bool aborted = reply.error() == QNetworkReply::OperationCanceledError && cancellation
            && cancellation->isCancelled();
        throw TransportError(reply.error(), reply.errorString(), aborted);
    }
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

} // namespace quendel
