/*
 * Reads a plan and its period end; the plan is required, while the date is read leniently.
 */
#include "api/models/subscription.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

Subscription Subscription::decode(const JsonObject &object)
{
    Subscription subscription;
    subscription.plan = object.requiredString("plan");
    subscription.periodEnd = decodeLenientDate(object, "periodEnd");
    return subscription;
}

} // namespace quendel
