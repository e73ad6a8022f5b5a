#include "api/models/usage.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

UsageLimits UsageLimits::decode(const JsonObject &object)
{
    UsageLimits limits;
    limits.voiceSeconds = decodeLenientInt(object, "voiceSeconds");
    limits.voiceMinutes = decodeLenientInt(object, "voiceMinutes");
    limits.aiUnits = decodeLenientInt(object, "aiUnits");
    return limits;
}

Usage Usage::decode(const JsonObject &object)
{
    Usage usage;
    // The nested allowances are read first: the top-level limits fall back to them.
    if (const auto limits = object.optionalObject("limits"))
        usage.limits = UsageLimits::decode(*limits);
    usage.plan = object.optionalString("plan");
    usage.used = decodeLenientInt(object, "used").value_or(0);
    usage.aiUsed = decodeLenientInt(object, "aiUsed").value_or(0);

    // A top-level value, 0 included, wins over the nested allowance.
    const std::optional<qint64> voiceMinutes = usage.limits ? usage.limits->voiceMinutes : std::nullopt;
    const std::optional<qint64> aiUnits = usage.limits ? usage.limits->aiUnits : std::nullopt;
    usage.limit = decodeLenientInt(object, "limit").value_or(voiceMinutes.value_or(0));
    usage.aiLimit = decodeLenientInt(object, "aiLimit").value_or(aiUnits.value_or(0));
    return usage;
}

} // namespace quendel
