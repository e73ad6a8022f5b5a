/*
 * Turns one page of the event list into typed events plus the offset from which the next page
 * continues.
 */
#include "api/models/calendareventsresponse.h"

namespace quendel {

CalendarEventsResponse CalendarEventsResponse::decode(const JsonObject &object)
{
    CalendarEventsResponse response;
    response.events = decodeObjectList<CalendarEvent>(object.requiredArray("events"));
    response.nextOffset = object.optionalInt("nextOffset");
    return response;
}

} // namespace quendel
