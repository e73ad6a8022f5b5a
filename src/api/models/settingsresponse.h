#pragma once

#include "api/json/jsonobject.h"
#include "api/models/settingsbillingsummary.h"
#include "api/models/settingsconnections.h"
#include "api/models/settingsoptions.h"
#include "api/models/settingspreferences.h"
#include "api/models/settingsprofile.h"

#include <QtGlobal>

namespace quendel {

/// The account settings: profile, preferences, connections, billing and picker choices.
struct SettingsResponse {
    qint64 code = 0;
    SettingsProfile profile;
    SettingsPreferences preferences;
    SettingsConnections connections;
    SettingsBillingSummary billing;
    SettingsOptions options;

    bool operator==(const SettingsResponse &) const = default;

    /// All six keys are required; the parts are lenient inside (see each part for what fails).
    static SettingsResponse decode(const JsonObject &object);
};

} // namespace quendel
