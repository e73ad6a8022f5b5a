#pragma once

#include "api/json/jsonobjectwriter.h"
#include "api/queryitem.h"
#include "core/cancellationtoken.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <concepts>
#include <optional>

namespace quendel {

/// A request-body record: written as one JSON object, keys in snake_case.
template <typename T>
concept EncodableBody = requires(const T &record) {
    { record.toJson() } -> std::convertible_to<JsonObjectWriter>;
};

/// What an endpoint operation asks of the generic request: method, path, query, body and flags.
struct APIRequest {
    static constexpr qint64 defaultMaxReplyBytes = qint64(32) * 1024 * 1024;
    /// For a reply that carries a whole transcript (its text, utterances and word timings, or a
    /// translation of them): a meeting of many hours stays far below it.
    static constexpr qint64 transcriptMaxReplyBytes = qint64(256) * 1024 * 1024;

    /// The HTTP method, upper case.
    QByteArray method = QByteArrayLiteral("GET");
    /// Relative to the base address, without a leading "/"; "/" separates segments, and every
    /// identifier in it was inserted with `pathSegment`.
    QString path;
    /// The query; an empty list adds no "?".
    QueryItems queryItems;
    /// The already encoded body; none sends no body.
    std::optional<QByteArray> body;
    /// Adds "Content-Type: application/json".
    bool hasJSONBody = false;
    /// A 401 leads to one forced token refresh and one retry.
    bool retryOn401 = true;
    /// Replaces the client's `baseURL`.
    std::optional<QUrl> baseURL;
    /// Sends the selected organization workspace when `workspaceUUID` is not given.
    bool includeWorkspace = false;
    /// An explicit workspace value; wins over `includeWorkspace`. "" sends no header but still
    /// reports a failure to the workspace context.
    std::optional<QString> workspaceUUID;
    /// Cancelling it abandons the request: before sending it ends with the cancellation error, during
    /// the transfer the transfer is aborted.
    std::optional<CancellationToken> cancellation;
    /// Replaces the client's transfer timeout (no bytes moving for this long fails the transfer).
    std::optional<int> timeoutMs;
    /// The most of a reply's body that is read; past it the request fails with `ReplyTooLargeError`.
    /// Far above any real reply of the service, so that only an endless one reaches it.
    qint64 maxReplyBytes = defaultMaxReplyBytes;
    /// False keeps the request, its reply and its token refresh out of the log.
    bool logged = true;
    /// The "Accept" header; an empty value sends none.
    QByteArray accept = QByteArrayLiteral("application/json");
    /// Sent as "Idempotency-Key" so the service recognises a repeated submission.
    std::optional<QString> idempotencyKey;

    /// Sends `record` as the JSON body, with "Content-Type: application/json".
    template <EncodableBody Body>
    void setJSONBody(const Body &record)
    {
        body = record.toJson().toBytes();
        hasJSONBody = true;
    }
};

} // namespace quendel
