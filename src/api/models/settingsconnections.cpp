/*
 * Decodes which sign-in providers are linked, together with the Google Calendar connection. The
 * three providers share one helper that turns an absent object into the unlinked default, while
 * the calendar part has its own decoder and its own empty value.
 */
#include "api/models/settingsconnections.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

namespace {

SettingsProviderConnection providerConnection(const JsonObject &object, std::string_view key)
{
    const auto provider = object.optionalObject(key);
    return provider ? SettingsProviderConnection::decode(*provider) : SettingsProviderConnection{};
}

} // namespace

SettingsProviderConnection SettingsProviderConnection::decode(const JsonObject &object)
{
    // A provider object without a usable "linked" counts as not linked, just like an absent
    // provider.
    return {decodeLenientBool(object, "linked").value_or(false)};
}

SettingsConnections SettingsConnections::decode(const JsonObject &object)
{
    SettingsConnections connections;
    connections.google = providerConnection(object, "google");
    connections.apple = providerConnection(object, "apple");
    connections.telegram = providerConnection(object, "telegram");
    const auto calendar = object.optionalObject("googleCalendar");
    // The shared empty connection is copied here, so the result holds its own value.
    connections.googleCalendar =
        calendar ? SettingsGoogleCalendarConnection::decode(*calendar) : SettingsGoogleCalendarConnection::empty();
    return connections;
}

} // namespace quendel
