/*
 * Copies the billing state object into a BillingStatus, member by member. A missing required
 * member fails the whole status, while the workspace name and the pending change may be absent.
 */
#include "api/models/billingstatus.h"

#include "api/models/billingplan.h"

namespace quendel {

BillingStatus BillingStatus::decode(const JsonObject &object)
{
    BillingStatus status;
    status.plan = object.requiredString("plan");
    status.provider = object.requiredString("provider");
    status.billingProvider = object.requiredString("billingProvider");
    status.workspaceType = object.requiredString("workspaceType");
    status.workspaceName = object.optionalString("workspaceName");
    status.canManageBilling = object.requiredBool("canManageBilling");
    status.canOpenBillingPortal = object.requiredBool("canOpenBillingPortal");
    status.used = object.requiredInt("used");
    status.limit = object.requiredInt("limit");
    status.aiUsed = object.requiredInt("aiUsed");
    status.aiLimit = object.requiredInt("aiLimit");
    // Both period ends are read as doubles, so a fraction of a second on the wire is accepted.
    status.usagePeriodEnd = object.requiredDouble("usagePeriodEnd");
    status.periodEnd = object.requiredDouble("periodEnd");
    status.cancelAtPeriodEnd = object.requiredInt("cancelAtPeriodEnd");
    status.seatQuantity = object.requiredInt("seatQuantity");
    status.requiredSeatQuantity = object.requiredInt("requiredSeatQuantity");
    // decodeMap comes from the plan model, which is why its header is included above.
    status.features = decodeMap<bool>(object.requiredObject("features"), [](const JsonValue &value) {
        return value.requiredBool();
    });
    status.currency = object.requiredString("currency");
    status.billingInterval = object.requiredString("billingInterval");
    // Without a pending change the field stays empty, which differs from a change at time 0. One
    // that is present must carry "effectiveAt".
    if (const auto pendingChange = object.optionalObject("pendingChange"))
        status.pendingChange = BillingPendingChange{pendingChange->requiredDouble("effectiveAt")};
    return status;
}

} // namespace quendel
