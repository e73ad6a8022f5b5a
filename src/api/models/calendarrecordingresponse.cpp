/*
 * Decodes the answer about a recording's meeting link, where the nested meeting has its own
 * decoder and may be absent as a whole.
 */
#include "api/models/calendarrecordingresponse.h"

namespace quendel {

CalendarMeetingLink CalendarMeetingLink::decode(const JsonObject &object)
{
    CalendarMeetingLink meeting;
    meeting.id = object.optionalString("id");
    // A meeting that is present must have a title, while its id and times may be missing.
    meeting.title = object.requiredString("title");
    meeting.startAt = object.optionalDouble("startAt");
    meeting.endAt = object.optionalDouble("endAt");
    return meeting;
}

CalendarRecordingResponse CalendarRecordingResponse::decode(const JsonObject &object)
{
    CalendarRecordingResponse response;
    response.meeting = decodeOptionalRecord<CalendarMeetingLink>(object, "meeting");
    // Required, so a reply without it fails instead of passing for one that forbids editing.
    response.canEdit = object.requiredBool("canEdit");
    response.recordedStartAt = object.optionalDouble("recordedStartAt");
    response.recordedEndAt = object.optionalDouble("recordedEndAt");
    response.renamedTitle = object.optionalString("renamedTitle");
    return response;
}

} // namespace quendel
