/*
 * Writes the provider as its raw text, for example "telegram", under "provider".
 */
#include "api/models/settingsoauthunlinkrequest.h"

namespace quendel {

JsonObjectWriter SettingsOAuthUnlinkRequest::toJson() const
{
    JsonObjectWriter body;
    body.set("provider", settingsOAuthProviderRawValue(provider));
    return body;
}

} // namespace quendel
