/*
 * Decodes upcoming calendar events and their participants. Scalars are lenient: an unusable one
 * leaves its field unset or gives 0, false or empty text. The participant list is strict, so one
 * element that is not an object fails its event. Participants get an identifier composed from
 * their own texts.
 */
#include "api/models/settingsgooglecalendarevent.h"

#include "api/json/lenientdecoding.h"
#include "api/models/settingslists.h"

namespace quendel {

// Missing parts are empty texts but both separators stay: a participant with only the display name
// "Guest" gets "--Guest". The identifier follows the fields, so changing one of them changes it
// too.
QString SettingsGoogleCalendarParticipant::id() const
{
    return email + QLatin1Char('-') + label + QLatin1Char('-') + displayName;
}

SettingsGoogleCalendarParticipant SettingsGoogleCalendarParticipant::decode(const JsonObject &object)
{
    SettingsGoogleCalendarParticipant participant;
    participant.label = decodeLenientString(object, "label").value_or(QString());
    participant.email = decodeLenientString(object, "email").value_or(QString());
    participant.displayName = decodeLenientString(object, "displayName").value_or(QString());
    participant.responseStatus = decodeLenientString(object, "responseStatus");
    participant.optional = decodeLenientBool(object, "optional").value_or(false);
    participant.isSelf = decodeLenientBool(object, "self").value_or(false);
    participant.organizer = decodeLenientBool(object, "organizer").value_or(false);
    participant.additionalGuests = decodeLenientInt(object, "additionalGuests").value_or(0);
    return participant;
}

SettingsGoogleCalendarEvent SettingsGoogleCalendarEvent::decode(const JsonObject &object)
{
    SettingsGoogleCalendarEvent event;
    event.id = decodeLenientInt(object, "id").value_or(0);
    event.summary = decodeLenientString(object, "summary");
    event.location = decodeLenientString(object, "location");
    event.htmlLink = decodeLenientURL(object, "htmlLink");
    event.meetUrl = decodeLenientURL(object, "meetUrl");
    // The timestamps and the date texts below are read independently; neither is derived from the
    // other, and either can be missing.
    event.startAt = decodeLenientDate(object, "startAt");
    event.endAt = decodeLenientDate(object, "endAt");
    event.startDate = decodeLenientString(object, "startDate");
    event.endDate = decodeLenientString(object, "endDate");
    event.allDay = decodeLenientBool(object, "allDay").value_or(false);
    event.calendarSummary = decodeLenientString(object, "calendarSummary");
    event.displayTime = decodeLenientString(object, "displayTime");
    // Both counts come from the service rather than from the size of `participants`, so they can
    // differ from the list decoded below.
    event.participantCount = decodeLenientInt(object, "participantCount").value_or(0);
    event.participantMoreCount = decodeLenientInt(object, "participantMoreCount").value_or(0);
    event.participants = decodeRecordList<SettingsGoogleCalendarParticipant>(object, "participants");
    return event;
}

} // namespace quendel
