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

/// The HTTP status of a finished reply, or none when the answer was not an HTTP response.
/// Throws `TransportError` when the transfer itself failed; it counts as a cancellation when
/// `cancellation` was cancelled (the transfer was aborted for it).
std::optional<int> finishedReplyStatus(const QNetworkReply &reply,
                                       const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
