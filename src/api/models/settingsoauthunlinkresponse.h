#pragma once

#include "api/json/jsonobject.h"
#include "api/models/settingsconnections.h"
#include "api/models/settingsoauthprovider.h"

#include <QString>
#include <QtGlobal>

namespace quendel {

/// The reply of a provider unlink: the provider and the account's connections afterwards. Every field
/// is required.
struct SettingsOAuthUnlinkResponse {
    qint64 code = 0;
    QString result;
    QString description;
    SettingsOAuthProvider provider = SettingsOAuthProvider::Google;
    SettingsConnections connections;

    static SettingsOAuthUnlinkResponse decode(const JsonObject &object);
};

} // namespace quendel
