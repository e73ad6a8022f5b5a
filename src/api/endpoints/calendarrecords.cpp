/*
 * Decodes the calendar replies field by field from JSON objects and writes the preferences body.
 * Larger records are built from smaller ones: a page decodes its events, and an event its
 * participants, so a failure deep inside reaches the outermost record. Several records are filled
 * by position, which ties the order of the reads to the order of the fields in the struct.
 */
#include "api/endpoints/calendarrecords.h"

#include "api/endpoints/addressreading.h"
#include "api/json/jsonarray.h"

namespace quendel {

namespace {

template <typename T>
QList<T> recordList(const JsonArray &array)
{
    // Every element must be an object; none is skipped or replaced by a default here.
    return array.map([](const JsonValue &element) { return T::decode(element.requiredObject()); });
}

} // namespace

CalendarParticipant CalendarParticipant::decode(const JsonObject &object)
{
    return {object.requiredString("name"), object.optionalString("responseStatus"), object.requiredBool("isSelf")};
}

CalendarEvent CalendarEvent::decode(const JsonObject &object)
{
    CalendarEvent event;
    event.id = object.requiredString("id");
    event.title = object.requiredString("title");
    // The times are read independently of allDay and nothing checks that they are present or in
    // order, so users of an event must handle a missing start or end.
    event.startAt = object.optionalDouble("startAt");
    event.endAt = object.optionalDouble("endAt");
    event.allDay = object.requiredBool("allDay");
    event.startDate = object.optionalString("startDate");
    event.accountEmail = object.optionalString("accountEmail");
    event.location = object.optionalString("location");
    // An empty text does not count as missing: a meetingUrl of "" fails the event, and with it the
    // page that holds it.
    event.meetingUrl = optionalAddress(object, "meetingUrl");
    event.calendarUrl = optionalAddress(object, "calendarUrl");
    event.eligibleForReminder = object.requiredBool("eligibleForReminder");
    // Kept as three states, so "not told" stays distinct from false.
    event.isSolo = object.optionalBool("isSolo");
    event.participants = recordList<CalendarParticipant>(object.requiredArray("participants"));
    return event;
}

CalendarEventsResponse CalendarEventsResponse::decode(const JsonObject &object)
{
    // The offset is what the next fetchCalendarEvents call takes; none means there is no further
    // page.
    return {recordList<CalendarEvent>(object.requiredArray("events")), object.optionalInt("nextOffset")};
}

CalendarLinkedRecording CalendarLinkedRecording::decode(const JsonObject &object)
{
    return {object.requiredString("uuid"), object.optionalString("title"), object.optionalString("workspaceUuid")};
}

CalendarEventResponse CalendarEventResponse::decode(const JsonObject &object)
{
    CalendarEventResponse response;
    response.event = CalendarEvent::decode(object.requiredObject("event"));
    // Assigned only when the key holds a list, so an empty list stays distinct from none.
    if (const auto recordings = object.optionalArray("recordings"))
        response.recordings = recordList<CalendarLinkedRecording>(*recordings);
    return response;
}

CalendarAccount CalendarAccount::decode(const JsonObject &object)
{
    // The three texts have the same type, so swapping two of them would still compile and silently
    // mix up the fields.
    return {object.requiredInt("id"), object.optionalString("email"), object.optionalString("displayName"),
            object.optionalString("tokenHealth")};
}

JsonObjectWriter CalendarPreferences::toJson() const
{
    // Uses the writer's default key encoding, unlike the calendar bodies written with
    // KeyEncoding::Exact. The names match those that decode reads.
    JsonObjectWriter writer;
    writer.set("remindersEnabled", remindersEnabled)
        .set("speakerNamesEnabled", speakerNamesEnabled)
        .setIfPresent("eventTitleEnabled", eventTitleEnabled);
    return writer;
}

CalendarPreferences CalendarPreferences::decode(const JsonObject &object)
{
    return {object.requiredBool("remindersEnabled"), object.requiredBool("speakerNamesEnabled"),
            object.optionalBool("eventTitleEnabled")};
}

CalendarConnections CalendarConnections::decode(const JsonObject &object)
{
    return {recordList<CalendarAccount>(object.requiredArray("accounts")),
            CalendarPreferences::decode(object.requiredObject("preferences"))};
}

CalendarAuthorization CalendarAuthorization::decode(const JsonObject &object)
{
    return {requiredAddress(object, "authorizationUrl")};
}

CalendarAcknowledgement CalendarAcknowledgement::decode(const JsonObject &object)
{
    // An empty object is accepted, but an empty body is not: the record offers no
    // fromEmptySuccessBody.
    return {object.optionalString("status")};
}

CalendarMeetingLink CalendarMeetingLink::decode(const JsonObject &object)
{
    // Only the title is required, so a link may come without the id of its event.
    return {object.optionalString("id"), object.requiredString("title"), object.optionalDouble("startAt"),
            object.optionalDouble("endAt")};
}

CalendarRecordingResponse CalendarRecordingResponse::decode(const JsonObject &object)
{
    CalendarRecordingResponse response;
    // No meeting is a normal answer for a recording without a link; canEdit is required even then.
    if (const auto meeting = object.optionalObject("meeting"))
        response.meeting = CalendarMeetingLink::decode(*meeting);
    response.canEdit = object.requiredBool("canEdit");
    response.recordedStartAt = object.optionalDouble("recordedStartAt");
    response.recordedEndAt = object.optionalDouble("recordedEndAt");
    response.renamedTitle = object.optionalString("renamedTitle");
    return response;
}

CalendarJob CalendarJob::decode(const JsonObject &object)
{
    // The status stays free text and is not checked against known values. The record has no
    // isFailedJob, so it does not meet ReportsFailedJob, and callers must read status and
    // errorCode themselves.
    return {object.requiredString("jobId"), object.requiredString("status"), object.optionalString("errorCode")};
}

} // namespace quendel
