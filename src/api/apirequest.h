#pragma once

#include "api/queryitem.h"
#include "core/cancellationtoken.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// What an endpoint operation asks of the generic request: method, path, query, body and flags.
struct APIRequest {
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
};

} // namespace quendel
