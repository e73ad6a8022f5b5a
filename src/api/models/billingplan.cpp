/*
 * Turns one plan object into a BillingPlan. The tables go through decodeMap with a small reader
 * for their value type, so one member of the wrong type fails the whole plan.
 */
#include "api/models/billingplan.h"

namespace quendel {

BillingPlan BillingPlan::decode(const JsonObject &object)
{
    BillingPlan plan;
    plan.id = object.requiredString("id");
    plan.name = object.requiredString("name");
    plan.limits = decodeMap<qint64>(object.requiredObject("limits"), [](const JsonValue &value) {
        return value.requiredInt();
    });
    plan.features = decodeMap<bool>(object.requiredObject("features"), [](const JsonValue &value) {
        return value.requiredBool();
    });
    // Two nested maps: {"USD":{"month":900}} gives 900 under "USD", then "month". A currency whose
    // value is not an object fails.
    plan.prices = decodeMap<QMap<QString, qint64>>(object.requiredObject("prices"), [](const JsonValue &value) {
        return decodeMap<qint64>(value.requiredObject(), [](const JsonValue &price) { return price.requiredInt(); });
    });
    plan.seatQuantity = object.requiredInt("seatQuantity");
    plan.appleProducts = decodeMap<QString>(object.requiredObject("appleProducts"), [](const JsonValue &value) {
        return value.requiredString();
    });
    return plan;
}

} // namespace quendel
