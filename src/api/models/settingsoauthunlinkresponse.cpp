/*
 * Decodes the unlink reply strictly at the top level, while the connections inside follow their
 * own, more lenient rules.
 */
#include "api/models/settingsoauthunlinkresponse.h"

namespace quendel {

SettingsOAuthUnlinkResponse SettingsOAuthUnlinkResponse::decode(const JsonObject &object)
{
    SettingsOAuthUnlinkResponse response;
    response.code = object.requiredInt("code");
    response.result = object.requiredString("result");
    response.description = object.requiredString("description");
    const auto provider = object.value("provider");
    // The dereference below relies on this call not returning. An unknown provider text, or
    // "Google" with a capital, fails afterwards.
    if (!provider)
        object.failMissing("provider");
    response.provider = settingsOAuthProviderFromJson(*provider);
    response.connections = SettingsConnections::decode(object.requiredObject("connections"));
    return response;
}

} // namespace quendel
