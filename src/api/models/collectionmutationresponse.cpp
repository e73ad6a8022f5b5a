/*
 * Decodes the reply of a collection change with tolerant readers, sharing the merging and counting
 * of collections with the collection list reply.
 */
#include "api/models/collectionmutationresponse.h"

#include "api/json/lenientdecoding.h"
#include "api/models/transcriptcollectiondataenvelope.h"

namespace quendel {

CollectionMutationResponse CollectionMutationResponse::decode(const JsonObject &object)
{
    CollectionMutationResponse response;
    response.code = decodeLenientInt(object, "code");
    response.collections = decodeMergedCollections(object);
    // Needs the collections decoded first, since their number stands in when the service sends no
    // count.
    response.count = decodeCollectionCount(object, response.collections);
    // A missing or non-boolean value reads as false instead of failing the reply.
    response.created = object.tolerantBool("created").value_or(false);
    response.updated = object.tolerantBool("updated").value_or(false);
    // The service spells this key in snake_case, which converts to "collectionUuid".
    response.collectionUUID = decodeLenientString(object, "collectionUuid");
    return response;
}

} // namespace quendel
