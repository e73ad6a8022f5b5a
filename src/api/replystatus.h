#pragma once

#include "core/cancellationtoken.h"

#include <QNetworkReply>
#include <QPointer>
#include <optional>

namespace quendel {

/// Deletes a reply once the code that sent it is done with it; the network manager may have
/// deleted it first.
struct ScopedReply {
    QPointer<QNetworkReply> reply;

    ~ScopedReply()
    {
        if (reply)
            reply->deleteLater();
    }
};

/// Aborts `reply` on its own thread when `cancellation` is cancelled, for as long as the returned
/// registration lives (the token may be cancelled on any thread). Nothing without a token.
CancellationToken::Registration abortOnCancel(QNetworkReply *reply, const std::optional<CancellationToken> &cancellation);

/// The HTTP status of a finished reply, or none when the answer was not an HTTP response.
/// Throws `TransportError` when the transfer itself failed.
std::optional<int> finishedReplyStatus(const QNetworkReply &reply);

} // namespace quendel
