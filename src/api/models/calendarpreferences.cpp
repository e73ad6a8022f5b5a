/*
 * Converts the preferences from and to JSON under the same three keys, so a decoded value can be
 * sent back as an update body.
 */
#include "api/models/calendarpreferences.h"

namespace quendel {

CalendarPreferences CalendarPreferences::decode(const JsonObject &object)
{
    CalendarPreferences preferences;
    preferences.remindersEnabled = object.requiredBool("remindersEnabled");
    preferences.speakerNamesEnabled = object.requiredBool("speakerNamesEnabled");
    // Not defaulted to false, so that "not set" survives reading and toJson leaves the key out
    // again.
    preferences.eventTitleEnabled = object.optionalBool("eventTitleEnabled");
    return preferences;
}

JsonObjectWriter CalendarPreferences::toJson() const
{
    JsonObjectWriter writer;
    writer.set("remindersEnabled", remindersEnabled);
    writer.set("speakerNamesEnabled", speakerNamesEnabled);
    writer.setIfPresent("eventTitleEnabled", eventTitleEnabled);
    return writer;
}

} // namespace quendel
