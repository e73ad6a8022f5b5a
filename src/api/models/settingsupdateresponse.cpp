/*
 * Turns the reply of a settings save into typed fields, handing each nested object to its own
 * model's decoder. The code and the five nested objects are required, so a reply that lacks one
 * fails as a whole instead of yielding partly filled settings.
 */
#include "api/models/settingsupdateresponse.h"

namespace quendel {

SettingsUpdateResponse SettingsUpdateResponse::decode(const JsonObject &object)
{
    SettingsUpdateResponse response;
    response.code = object.requiredInt("code");
    response.profile = SettingsProfile::decode(object.requiredObject("profile"));
    response.preferences = SettingsPreferences::decode(object.requiredObject("preferences"));
    response.connections = SettingsConnections::decode(object.requiredObject("connections"));
    response.billing = SettingsBillingSummary::decode(object.requiredObject("billing"));
    response.options = SettingsOptions::decode(object.requiredObject("options"));
    response.result = object.optionalString("result");
    response.description = object.optionalString("description");
    // An absent list stays unset, which differs from an empty one; each element must be a string.
    if (const auto fields = object.optionalArray("updatedFields"))
        response.updatedFields = fields->map([](const JsonValue &field) { return field.requiredString(); });
    response.dataRegionMigrationId = object.optionalString("dataRegionMigrationId");
    return response;
}

} // namespace quendel
