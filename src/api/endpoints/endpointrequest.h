#pragma once

#include "api/apirequest.h"
#include "api/emptyrequestbody.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quendel {

/// Which workspace an endpoint speaks for.
enum class WorkspaceScope {
    /// No workspace header.
    None,
    /// The selected organization workspace (no header in the personal workspace).
    TeamHeader,
};

/// The common form of an endpoint call: method, path (identifiers inserted with `pathSegment`),
/// the one retry after a refreshed token, and the workspace scope. A body is added with
/// `APIRequest::setJSONBody`. Cancelling `cancellation` aborts the call.
inline APIRequest endpointRequest(QByteArray method, QString path, WorkspaceScope scope,
                                  const std::optional<CancellationToken> &cancellation = std::nullopt)
{
    APIRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.retryOn401 = true;
    request.includeWorkspace = scope == WorkspaceScope::TeamHeader;
    request.cancellation = cancellation;
    return request;
}

/// An endpoint call that sends `body` as JSON.
template <EncodableBody Body>
APIRequest endpointRequest(QByteArray method, QString path, WorkspaceScope scope, const Body &body,
                           const std::optional<CancellationToken> &cancellation = std::nullopt)
{
    APIRequest request = endpointRequest(std::move(method), std::move(path), scope, cancellation);
    request.setJSONBody(body);
    return request;
}

} // namespace quendel
