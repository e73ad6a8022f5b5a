/*
 * Decodes the collection list with lenient number reading and the same merging helper as the reply
 * to a collection change.
 */
#include "api/models/collectionsresponse.h"

#include "api/json/lenientdecoding.h"
#include "api/models/transcriptcollectiondataenvelope.h"

namespace quendel {

CollectionsResponse CollectionsResponse::decode(const JsonObject &object)
{
    CollectionsResponse response;
    response.code = decodeLenientInt(object, "code");
    response.collections = decodeMergedCollections(object);
    // Runs after the collections are filled, because it falls back to their number.
    response.count = decodeCollectionCount(object, response.collections);
    response.totalTranscriptsCount = decodeLenientInt(object, "totalTranscriptsCount");
    return response;
}

} // namespace quendel
