/*
 * Decodes the user's profile leniently: missing names become empty texts, while a missing email or
 * photo address stays unset, so callers must check those two.
 */
#include "api/models/settingsprofile.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

SettingsProfile SettingsProfile::decode(const JsonObject &object)
{
    SettingsProfile profile;
    profile.email = decodeLenientString(object, "email");
    profile.firstName = decodeLenientString(object, "firstName").value_or(QString());
    profile.lastName = decodeLenientString(object, "lastName").value_or(QString());
    profile.photoUrl = decodeLenientURL(object, "photoUrl");
    return profile;
}

} // namespace quendel
