/*
 * Fetches the member overrides of one workspace, named by the caller.
 */
#include "api/endpoints/workspaceendpoints.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"

namespace quendel {

QCoro::Task<WorkspaceAutomationSettingsResponse> fetchWorkspaceMemberOverrides(APIClient &client,
                                                                               const QString &workspaceUUID,
                                                                               const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest(
        "GET", QStringLiteral("workspaces/") + pathSegment(workspaceUUID) + QStringLiteral("/member-overrides"),
        WorkspaceScope::None, cancellation);
    // The scope above adds no workspace, so it is set here by hand: the request then speaks for
    // the same workspace as its path, whichever one is selected.
    request.workspaceUUID = workspaceUUID;
    return client.request<WorkspaceAutomationSettingsResponse>(std::move(request));
}

} // namespace quendel
