/*
 * Writes a partial settings update in which a field without a value is left out of the body.
 */
#include "api/models/settingsupdaterequest.h"

namespace quendel {

JsonObjectWriter SettingsUpdateRequest::toJson() const
{
    JsonObjectWriter body;
    body.setIfPresent("email", email);
    body.setIfPresent("firstName", firstName);
    body.setIfPresent("lastName", lastName);
    body.setIfPresent("language", language);
    // The flag separates "leave unchanged" from "clear": false omits the key, while true with no
    // language writes null.
    if (includeTranslationLanguage)
        body.setOrNull("translationLanguage", translationLanguage);
    body.setIfPresent("autoTranslate", autoTranslate);
    body.setIfPresent("autoSummary", autoSummary);
    body.setIfPresent("subscribe", subscribe);
    body.setIfPresent("dataRegion", dataRegion);
    return body;
}

} // namespace quendel
