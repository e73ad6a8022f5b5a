#pragma once

#include "api/endpoints/sortingrecords.h"
#include "core/cancellationtoken.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

// Automatic-sorting operations; all speak for the selected team workspace.

QCoro::Task<SortingPendingResponse> fetchPendingSorting(APIClient &client,
                                                        const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<SortingResolutionResponse> resolveSortingProposal(APIClient &client, const QString &proposalID,
                                                              const SortingResolution &resolution,
                                                              const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<SortingSettingsResponse> fetchSortingSettings(APIClient &client,
                                                          const std::optional<CancellationToken> &cancellation = std::nullopt);
/// PATCH with all three keys, null for a value that follows the organization's default.
QCoro::Task<SortingSettingsResponse> updateSortingSettings(APIClient &client, const SortingSettingsUpdate &update,
                                                           const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
