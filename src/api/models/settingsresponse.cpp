/*
 * Assembles the full settings reply by handing each required object to its part's decoder.
 */
#include "api/models/settingsresponse.h"

namespace quendel {

SettingsResponse SettingsResponse::decode(const JsonObject &object)
{
    // Values bind by position, so their order must match the struct's members; they are also
    // decoded in this order.
    return {
        object.requiredInt("code"),
        SettingsProfile::decode(object.requiredObject("profile")),
        SettingsPreferences::decode(object.requiredObject("preferences")),
        SettingsConnections::decode(object.requiredObject("connections")),
        SettingsBillingSummary::decode(object.requiredObject("billing")),
        SettingsOptions::decode(object.requiredObject("options")),
    };
}

} // namespace quendel
