/*
 * Builds the JSON that finishes an upload, with each completed part written as an object inside
 * the parts array.
 */
#include "api/models/multipartuploadcompleterequest.h"

namespace quendel {

JsonObjectWriter MultipartUploadCompletedPart::toJson() const
{
    JsonObjectWriter body;
    body.set("part", part);
    body.set("etag", etag);
    return body;
}

JsonObjectWriter MultipartUploadCompleteRequest::toJson() const
{
    // Parts go out in the order the list holds them; nothing here sorts by part number, so the
    // caller decides the order.
    JsonArrayWriter partList;
    for (const auto &completed : parts)
        partList.append(completed.toJson());

    JsonObjectWriter body;
    body.setIfPresent("uploadType", uploadType);
    // This ETag belongs to the request as a whole and is separate from the one inside each part.
    body.setIfPresent("etag", etag);
    body.set("parts", partList);
    body.setIfPresent("fileSize", fileSize);
    body.setIfPresent("duration", duration);
    body.setIfPresent("workspaceUUID", workspaceUUID);
    body.setIfPresent("collectionUUID", collectionUUID);
    return body;
}

} // namespace quendel
