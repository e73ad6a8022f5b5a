#pragma once

#include "api/endpoints/sortingrecords.h"

#include <QString>
#include <QCoro/QCoroTask>

namespace quendel {

class APIClient;

// Automatic-sorting operations; all speak for the selected team workspace.

QCoro::Task<SortingPendingResponse> fetchPendingSorting(APIClient &client);
QCoro::Task<SortingResolutionResponse> resolveSortingProposal(APIClient &client, const QString &proposalID,
                                                              const SortingResolution &resolution);
QCoro::Task<SortingSettingsResponse> fetchSortingSettings(APIClient &client);
/// PATCH with all three keys, null for a value that follows the organization's default.
QCoro::Task<SortingSettingsResponse> updateSortingSettings(APIClient &client, const SortingSettingsUpdate &update);

} // namespace quendel
