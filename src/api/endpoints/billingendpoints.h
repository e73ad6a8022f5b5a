#pragma once

#include "api/models/billingsnapshot.h"

#include <QCoro/QCoroTask>

namespace quendel {

class APIClient;

/// GET "billing/plans" for the selected team workspace (no workspace header in the personal one).
QCoro::Task<BillingSnapshot> fetchBillingPlans(APIClient &client);

} // namespace quendel
