/*
 * Reads the reply for one transcript, either from a parsed object or directly under a cursor. Both
 * readers finish with foldCollection, which must come last because it needs the transcript and the
 * top-level collection together.
 */
#include "api/models/transcriptdetailresponse.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

TranscriptDetailResponse TranscriptDetailResponse::decode(const JsonObject &object)
{
    TranscriptDetailResponse response;
    response.code = decodeLenientInt(object, "code");
    response.transcript = decodeOptionalRecord<TranscriptDetail>(object, "transcript");
    const auto collection = decodeOptionalRecord<TranscriptCollection>(object, "collection");
    response.foldCollection(collection);
    return response;
}

TranscriptDetailResponse TranscriptDetailResponse::decode(JsonCursorValue &object)
{
    static const JsonFieldKeys keys{"code", "transcript", "collection"};
    TranscriptDetailResponse response;
    JsonKeptMembers kept(object.keyDecoding());
    object.readMembers(keys, [&](std::size_t index, JsonCursorValue &value) {
        if (index == 0) {
            response.code = decodeLenientInt(value.scalar());
        } else if (index == 1) {
            // A null leaves the transcript absent, while a number or text here gives up the cursor
            // reading.
            if (value.kind() == JsonNode::Kind::Object)
                response.transcript = TranscriptDetail::decode(value);
            else if (value.scalar().kind() != JsonNode::Kind::Null)
                giveUpCursorReading();
        } else {
            // Set aside for the record reader, which runs after all members have been read.
            value.keepIn(kept);
        }
    });
    response.foldCollection(kept.decode([](const JsonObject &reply) {
        return decodeOptionalRecord<TranscriptCollection>(reply, "collection");
    }));
    return response;
}

void TranscriptDetailResponse::foldCollection(const std::optional<TranscriptCollection> &collection)
{
    // With no collection of its own, a transcript listing [A, B] beside a reply collection C ends
    // with collection C and the list [C].
    if (transcript && !transcript->collection && collection)
        transcript = transcript->replacingCollections({*collection});
}

} // namespace quendel
