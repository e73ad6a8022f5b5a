#pragma once

#include "core/cancellationtoken.h"
#include "session/quendelworkspace.h"

#include <QCoro/QCoroTask>

namespace quendel {

class APIClient;

/// GET "workspaces" through the client's one request path: no workspace header, one retry after a
/// refreshed token. Throws whatever that request throws.
QCoro::Task<WorkspaceListResponse> fetchWorkspaces(APIClient &client, CancellationToken cancellation = {});

} // namespace quendel
