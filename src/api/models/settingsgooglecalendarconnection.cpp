/*
 * Decodes the Google Calendar connection as a tree: the connection holds accounts and upcoming
 * events, and an account holds its calendars. Scalars are read leniently and fall back to 0,
 * false, empty text or no value, but the lists go through a strict helper. One malformed list
 * element therefore fails the decoding of everything above it. The finished tree can then be asked
 * for its selected calendars.
 */
#include "api/models/settingsgooglecalendarconnection.h"

#include "api/json/lenientdecoding.h"
#include "api/models/settingslists.h"

namespace quendel {

SettingsGoogleCalendar SettingsGoogleCalendar::decode(const JsonObject &object)
{
    SettingsGoogleCalendar calendar;
    // An id of 0 can mean that none was usable, so it does not identify a calendar by itself.
    calendar.id = decodeLenientInt(object, "id").value_or(0);
    calendar.calendarIdHash = decodeLenientString(object, "calendarIdHash").value_or(QString());
    calendar.summary = decodeLenientString(object, "summary");
    calendar.timeZone = decodeLenientString(object, "timeZone");
    calendar.accessRole = decodeLenientString(object, "accessRole");
    calendar.isPrimary = decodeLenientBool(object, "isPrimary").value_or(false);
    calendar.selected = decodeLenientBool(object, "selected").value_or(false);
    calendar.hidden = decodeLenientBool(object, "hidden").value_or(false);
    calendar.deleted = decodeLenientBool(object, "deleted").value_or(false);
    calendar.lastSeenAt = decodeLenientDate(object, "lastSeenAt");
    return calendar;
}

SettingsGoogleCalendarAccount SettingsGoogleCalendarAccount::decode(const JsonObject &object)
{
    SettingsGoogleCalendarAccount account;
    account.id = decodeLenientInt(object, "id").value_or(0);
    account.email = decodeLenientString(object, "email");
    account.displayName = decodeLenientString(object, "displayName");
    account.tokenHealth = decodeLenientString(object, "tokenHealth");
    account.lastError = decodeLenientString(object, "lastError");
    account.calendarListSyncStatus = decodeLenientString(object, "calendarListSyncStatus");
    account.calendarListLastSyncAt = decodeLenientDate(object, "calendarListLastSyncAt");
    // A null element in "calendars" fails this account, which in turn fails the "accounts" list
    // and the whole connection.
    account.calendars = decodeRecordList<SettingsGoogleCalendar>(object, "calendars");
    return account;
}

// Walks all accounts and gathers the hashes into a set, so a calendar selected under two accounts
// counts once. For example, selected hashes "h1", "h1" and "" give just "h1". The `hidden` and
// `deleted` flags play no part in the choice.
QSet<QString> SettingsGoogleCalendarConnection::selectedCalendarIdHashes() const
{
    QSet<QString> hashes;
    for (const auto &account : accounts) {
        for (const auto &calendar : account.calendars) {
            if (calendar.selected && !calendar.calendarIdHash.isEmpty())
                hashes.insert(calendar.calendarIdHash);
        }
    }
    return hashes;
}

// The object is built on the first call and lives until the program ends, so callers may keep the
// reference.
const SettingsGoogleCalendarConnection &SettingsGoogleCalendarConnection::empty()
{
    static const SettingsGoogleCalendarConnection connection;
    return connection;
}

SettingsGoogleCalendarConnection SettingsGoogleCalendarConnection::decode(const JsonObject &object)
{
    SettingsGoogleCalendarConnection connection;
    connection.connected = decodeLenientBool(object, "connected").value_or(false);
    // The count is taken as sent and is not compared with the number of decoded accounts.
    connection.count = decodeLenientInt(object, "count").value_or(0);
    connection.scopeGrantedAt = decodeLenientDate(object, "scopeGrantedAt");
    connection.accounts = decodeRecordList<SettingsGoogleCalendarAccount>(object, "accounts");
    connection.upcomingEvents = decodeRecordList<SettingsGoogleCalendarEvent>(object, "upcomingEvents");
    return connection;
}

} // namespace quendel
