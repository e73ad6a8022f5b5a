#pragma once

#include "api/models/billingsnapshot.h"
#include "core/cancellationtoken.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

/// GET "billing/plans" for the selected team workspace (no workspace header in the personal one).
QCoro::Task<BillingSnapshot> fetchBillingPlans(APIClient &client,
                                               const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
