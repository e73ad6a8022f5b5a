/*
 * Reads the collections of a reply, whether at its top level or inside "data", and their count.
 * `decodeCollectionCount` takes the list so that it can fall back on its size.
 */
#include "api/models/transcriptcollectiondataenvelope.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

TranscriptCollectionDataEnvelope TranscriptCollectionDataEnvelope::decode(const JsonObject &object)
{
    TranscriptCollectionDataEnvelope envelope;
    // An absent list and an empty one look the same afterwards.
    envelope.collections = decodeOptionalRecordList<TranscriptCollection>(object, "collections")
                               .value_or(QList<TranscriptCollection>());
    envelope.activeCollection = decodeOptionalRecord<TranscriptCollection>(object, "activeCollection");
    return envelope;
}

QList<TranscriptCollection> decodeMergedCollections(const JsonObject &reply)
{
    const auto topLevel = decodeOptionalRecordList<TranscriptCollection>(reply, "collections");
    const auto envelope = decodeOptionalRecord<TranscriptCollectionDataEnvelope>(reply, "data");
    // An empty top-level list still wins over a filled one in "data".
    if (topLevel)
        return *topLevel;
    if (envelope)
        return envelope->collections;
    return {};
}

qint64 decodeCollectionCount(const JsonObject &reply, const QList<TranscriptCollection> &collections)
{
    // A sent count of 40 beside 10 collections gives 40.
    return decodeLenientInt(reply, "count").value_or(collections.size());
}

} // namespace quendel
