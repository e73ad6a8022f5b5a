#pragma once

#include "api/json/jsonobject.h"
#include "api/models/settingsgooglecalendarconnection.h"

namespace quendel {

/// Whether one sign-in provider is linked to the account.
struct SettingsProviderConnection {
    bool linked = false;

    bool operator==(const SettingsProviderConnection &) const = default;

    static SettingsProviderConnection decode(const JsonObject &object);
};

/// The linked sign-in providers and the Google Calendar connection. An absent or null provider is not
/// linked; an absent or null calendar connection is the empty one.
struct SettingsConnections {
    SettingsProviderConnection google;
    SettingsProviderConnection apple;
    SettingsProviderConnection telegram;
    SettingsGoogleCalendarConnection googleCalendar;

    bool operator==(const SettingsConnections &) const = default;

    /// Fails for a provider or calendar value that is present and not an object, and for a calendar
    /// connection that fails.
    static SettingsConnections decode(const JsonObject &object);
};

} // namespace quendel
