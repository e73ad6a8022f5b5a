/*
 * Writes the request body; an unset collection leaves its key out.
 */
#include "api/models/transcriptcollectionrequest.h"

namespace quendel {

JsonObjectWriter TranscriptCollectionRequest::toJson() const
{
    JsonObjectWriter body;
    body.setIfPresent("collection_uuid", collectionUUID);
    body.set("operation", operation);
    return body;
}

} // namespace quendel
