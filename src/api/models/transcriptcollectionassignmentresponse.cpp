/*
 * Decodes the reply to filing a transcript into collections, and brings a list or a single
 * collection into one list.
 */
#include "api/models/transcriptcollectionassignmentresponse.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

TranscriptCollectionAssignmentResponse TranscriptCollectionAssignmentResponse::decode(const JsonObject &object)
{
    TranscriptCollectionAssignmentResponse response;
    response.code = decodeLenientInt(object, "code");
    response.collection = decodeOptionalRecord<TranscriptCollection>(object, "collection");
    // A sent list wins even when empty, so a `collection` beside it is not added. The single one
    // is copied and stays in `collection` too.
    if (auto collections = decodeOptionalRecordList<TranscriptCollection>(object, "collections"))
        response.collections = std::move(*collections);
    else if (response.collection)
        response.collections = {*response.collection};
    // The service spells this key in snake_case, which converts to "collectionBadgeHtml".
    response.collectionBadgeHTML = object.optionalString("collectionBadgeHtml");
    return response;
}

} // namespace quendel
