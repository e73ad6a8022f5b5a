#include "api/replystatus.h"

#include "core/error.h"
#include "core/transfererror.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>
#include <utility>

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
    case QNetworkReply::ProxyAuthenticationRequiredError:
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

void ReplyFinished::await_suspend(std::coroutine_handle<> waiter)
{
    struct Links {
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        bool resumed = false;
    };
    auto links = std::make_shared<Links>();
    const auto resume = [waiter, links] {
        if (std::exchange(links->resumed, true))
            return;
        QObject::disconnect(links->finished);
        QObject::disconnect(links->destroyed);
        waiter.resume();
    };
    links->finished = QObject::connect(m_reply, &QNetworkReply::finished, m_reply, resume);
    links->destroyed = QObject::connect(m_reply, &QObject::destroyed, QCoreApplication::instance(), resume,
                                        Qt::QueuedConnection);
}

void abandonReplies(QNetworkAccessManager &manager)
{
    const QList<QNetworkReply *> replies = manager.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (reply->isFinished())
            continue;
        QObject::disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);
        delete reply;
    }
}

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
        throwTransferFailure(reply, false);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

} // namespace quendel
