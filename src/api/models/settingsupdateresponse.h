#pragma once

#include "api/json/jsonobject.h"
#include "api/models/settingsbillingsummary.h"
#include "api/models/settingsconnections.h"
#include "api/models/settingsoptions.h"
#include "api/models/settingspreferences.h"
#include "api/models/settingsprofile.h"

#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// The reply of a settings save: the settings as saved, and what the service changed. Read strictly: an
/// optional field of another JSON type fails it too.
struct SettingsUpdateResponse {
    qint64 code = 0;
    SettingsProfile profile;
    SettingsPreferences preferences;
    SettingsConnections connections;
    SettingsBillingSummary billing;
    SettingsOptions options;
    std::optional<QString> result;
    std::optional<QString> description;
    std::optional<QStringList> updatedFields;
    std::optional<QString> dataRegionMigrationId;

    static SettingsUpdateResponse decode(const JsonObject &object);
};

} // namespace quendel
