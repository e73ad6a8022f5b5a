#include "api/models/transcriptdetailresponse.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

TranscriptDetailResponse TranscriptDetailResponse::decode(const JsonObject &object)
{
    TranscriptDetailResponse response;
    response.code = decodeLenientInt(object, "code");
    response.transcript = decodeOptionalRecord<TranscriptDetail>(object, "transcript");
    const auto collection = decodeOptionalRecord<TranscriptCollection>(object, "collection");
    if (response.transcript && !response.transcript->collection && collection)
        response.transcript = response.transcript->replacingCollections({*collection});
    return response;
}

} // namespace quendel
