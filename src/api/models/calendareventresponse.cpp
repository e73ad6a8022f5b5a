/*
 * Builds an event reply from JSON by handing the nested event to its own decoder and the linked
 * recordings to the one defined here.
 */
#include "api/models/calendareventresponse.h"

namespace quendel {

CalendarLinkedRecording CalendarLinkedRecording::decode(const JsonObject &object)
{
    CalendarLinkedRecording recording;
    // The recording is identified by this value, so it is the one field that must be present.
    recording.uuid = object.requiredString("uuid");
    recording.title = object.optionalString("title");
    recording.workspaceUuid = object.optionalString("workspaceUuid");
    return recording;
}

CalendarEventResponse CalendarEventResponse::decode(const JsonObject &object)
{
    CalendarEventResponse response;
    response.event = CalendarEvent::decode(object.requiredObject("event"));
    response.recordings = decodeOptionalRecordList<CalendarLinkedRecording>(object, "recordings");
    return response;
}

} // namespace quendel
