/*
 * Decodes the connected accounts and the calendar preferences through the decoders of their own
 * types; both members must be present.
 */
#include "api/models/calendarconnections.h"

namespace quendel {

CalendarAccount CalendarAccount::decode(const JsonObject &object)
{
    CalendarAccount account;
    // Only the id is required, so an account without an email or name can still be listed and
    // disconnected.
    account.id = object.requiredInt("id");
    account.email = object.optionalString("email");
    account.displayName = object.optionalString("displayName");
    account.tokenHealth = object.optionalString("tokenHealth");
    return account;
}

CalendarConnections CalendarConnections::decode(const JsonObject &object)
{
    CalendarConnections connections;
    connections.accounts = decodeObjectList<CalendarAccount>(object.requiredArray("accounts"));
    connections.preferences = CalendarPreferences::decode(object.requiredObject("preferences"));
    return connections;
}

} // namespace quendel
