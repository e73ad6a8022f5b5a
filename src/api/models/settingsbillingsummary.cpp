/*
 * Builds the billing summary from a JSON object through the lenient readers; where one of them
 * yields no value, the field stays unset or takes a fixed fallback.
 */
#include "api/models/settingsbillingsummary.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

SettingsBillingSummary SettingsBillingSummary::decode(const JsonObject &object)
{
    SettingsBillingSummary billing;
    // The fallback is the member's own initializer, so the header stays the one place that holds
    // "Unknown".
    billing.plan = decodeLenientString(object, "plan").value_or(billing.plan);
    billing.planKey = decodeLenientString(object, "planKey");
    billing.status = decodeLenientString(object, "status");
    billing.periodStart = decodeLenientDate(object, "periodStart");
    billing.periodEnd = decodeLenientDate(object, "periodEnd");
    billing.periodStartLabel = decodeLenientString(object, "periodStartLabel");
    billing.periodEndLabel = decodeLenientString(object, "periodEndLabel");
    billing.voiceLabel = decodeLenientString(object, "voiceLabel");
    // A missing percentage becomes 0 and can't be told from a real 0. The range is not checked
    // here.
    billing.voicePercent = decodeLenientDouble(object, "voicePercent").value_or(0);
    billing.voicePercentLabel = decodeLenientString(object, "voicePercentLabel");
    billing.aiLabel = decodeLenientString(object, "aiLabel");
    billing.aiPercent = decodeLenientDouble(object, "aiPercent").value_or(0);
    billing.aiPercentLabel = decodeLenientString(object, "aiPercentLabel");
    billing.cancelAtPeriodEnd = decodeLenientBool(object, "cancelAtPeriodEnd").value_or(false);
    return billing;
}

} // namespace quendel
