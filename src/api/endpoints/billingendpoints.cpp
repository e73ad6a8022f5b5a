#include "api/endpoints/billingendpoints.h"

#include "api/apiclient.h"
#include "api/endpoints/endpointrequest.h"

namespace quendel {

QCoro::Task<BillingSnapshot> fetchBillingPlans(APIClient &client)
{
    return client.request<BillingSnapshot>(
        endpointRequest("GET", QStringLiteral("billing/plans"), WorkspaceScope::TeamHeader));
}

} // namespace quendel
