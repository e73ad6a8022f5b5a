/*
 * Decodes a calendar event together with its participants. Identity, title, the all-day and
 * reminder flags and the participants array are required, while times, place and addresses may be
 * missing.
 */
#include "api/models/calendarevent.h"

#include "api/models/multipartuploadinitresponse.h"

namespace quendel {

CalendarParticipant CalendarParticipant::decode(const JsonObject &object)
{
    CalendarParticipant participant;
    participant.name = object.requiredString("name");
    participant.responseStatus = object.optionalString("responseStatus");
    participant.isSelf = object.requiredBool("isSelf");
    return participant;
}

CalendarEvent CalendarEvent::decode(const JsonObject &object)
{
    CalendarEvent event;
    event.id = object.requiredString("id");
    event.title = object.requiredString("title");
    // A missing start or end does not fail the event.
    event.startAt = object.optionalDouble("startAt");
    event.endAt = object.optionalDouble("endAt");
    event.allDay = object.requiredBool("allDay");
    event.startDate = object.optionalString("startDate");
    event.accountEmail = object.optionalString("accountEmail");
    event.location = object.optionalString("location");
    // The same reader as for required addresses elsewhere, but here an empty result is stored and
    // does not fail the event.
    event.meetingUrl = optionalUploadUrl(object, "meetingUrl");
    event.calendarUrl = optionalUploadUrl(object, "calendarUrl");
    event.eligibleForReminder = object.requiredBool("eligibleForReminder");
    // Optional, unlike the other two flags of the event.
    event.isSolo = object.optionalBool("isSolo");
    event.participants = decodeObjectList<CalendarParticipant>(object.requiredArray("participants"));
    return event;
}

} // namespace quendel
