/*
 * Asks the API client for "workspaces" and passes the typed reply, or the exception, to the
 * awaiting caller, with its cancellation attached.
 */
#include "session/fetchworkspaces.h"

#include "api/apiclient.h"

namespace quendel {

QCoro::Task<WorkspaceListResponse> fetchWorkspaces(APIClient &client, CancellationToken cancellation)
{
    APIRequest request;
    request.path = QStringLiteral("workspaces");
    request.cancellation = cancellation;
    auto requesting = client.request<WorkspaceListResponse>(std::move(request));
    co_return co_await requesting;
}

} // namespace quendel
