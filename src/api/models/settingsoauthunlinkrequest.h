#pragma once

#include "api/json/jsonobjectwriter.h"
#include "api/models/settingsoauthprovider.h"

namespace quendel {

/// The body that unlinks one sign-in provider from the account.
struct SettingsOAuthUnlinkRequest {
    SettingsOAuthProvider provider = SettingsOAuthProvider::Google;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
