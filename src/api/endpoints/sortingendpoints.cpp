/*
 * Builds the requests for automatic sorting: reading the pending proposals, answering one, and
 * reading or changing the settings. A proposal from fetchPendingSorting supplies the id that
 * resolveSortingProposal puts in its path, and both the proposal and the resolution carry a
 * baseCollectionsRevision. Each function returns the client's task directly and keeps nothing.
 */
#include "api/endpoints/sortingendpoints.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"

namespace quendel {

QCoro::Task<SortingPendingResponse> fetchPendingSorting(APIClient &client,
                                                        const std::optional<CancellationToken> &cancellation)
{
    return client.request<SortingPendingResponse>(
        endpointRequest("GET", QStringLiteral("collection-sorting/pending"), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<SortingResolutionResponse> resolveSortingProposal(APIClient &client, const QString &proposalID,
                                                              const SortingResolution &resolution,
                                                              const std::optional<CancellationToken> &cancellation)
{
    // Only the id goes through pathSegment, so the slashes around it stay separators: proposal p7
    // gives collection-sorting/p7/resolve.
    return client.request<SortingResolutionResponse>(endpointRequest(
        "POST", QStringLiteral("collection-sorting/") + pathSegment(proposalID) + QLatin1String("/resolve"),
        WorkspaceScope::TeamHeader, resolution, cancellation));
}

QCoro::Task<SortingSettingsResponse> fetchSortingSettings(APIClient &client,
                                                          const std::optional<CancellationToken> &cancellation)
{
    return client.request<SortingSettingsResponse>(
        endpointRequest("GET", QStringLiteral("collection-sorting/settings"), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<SortingSettingsResponse> updateSortingSettings(APIClient &client, const SortingSettingsUpdate &update,
                                                           const std::optional<CancellationToken> &cancellation)
{
    // The reply has the same type as that of fetchSortingSettings, so a caller can take over the
    // settings from it without a second fetch.
    return client.request<SortingSettingsResponse>(
        endpointRequest("PATCH", QStringLiteral("collection-sorting/settings"), WorkspaceScope::TeamHeader, update, cancellation));
}

} // namespace quendel
