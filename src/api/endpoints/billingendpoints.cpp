/*
 * Requests the billing plans with the team workspace scope and returns the client's task, which
 * yields the decoded BillingSnapshot.
 */
#include "api/endpoints/billingendpoints.h"

#include "api/apiclient.h"
#include "api/endpoints/endpointrequest.h"

namespace quendel {

QCoro::Task<BillingSnapshot> fetchBillingPlans(APIClient &client, const std::optional<CancellationToken> &cancellation)
{
    return client.request<BillingSnapshot>(
        endpointRequest("GET", QStringLiteral("billing/plans"), WorkspaceScope::TeamHeader, cancellation));
}

} // namespace quendel
