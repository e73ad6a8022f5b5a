/*
 * Assembles the body that opens an upload; applyCalendarCapture has to run before toJson for its
 * calendar fields to be part of that body.
 */
#include "api/models/multipartuploadinitrequest.h"

namespace quendel {

void MultipartUploadInitRequest::applyCalendarCapture(const std::optional<CalendarCapturePayload> &payload)
{
    // Without a payload an empty one takes its place, so the assignments below also reset values
    // left by an earlier call.
    const CalendarCapturePayload capture = payload.value_or(CalendarCapturePayload{});
    calendarEventId = capture.calendarEventId;
    recordedStartAt = capture.recordedStartAt;
    recordedEndAt = capture.recordedEndAt;
}

JsonObjectWriter MultipartUploadInitRequest::toJson() const
{
    JsonObjectWriter body;
    body.setIfPresent("calendarEventId", calendarEventId);
    body.setIfPresent("recordedStartAt", recordedStartAt);
    body.setIfPresent("recordedEndAt", recordedEndAt);
    // These four are written even at their defaults, so a size or duration that was never filled
    // in goes out as 0.
    body.set("filename", filename);
    body.set("contentType", contentType);
    body.set("fileSize", fileSize);
    body.set("duration", duration);
    body.setIfPresent("workspaceUUID", workspaceUUID);
    body.setIfPresent("collectionUUID", collectionUUID);
    return body;
}

} // namespace quendel
