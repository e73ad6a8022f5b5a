/*
 * Reads a page of search hits and extracts the transcript summaries from them.
 */
#include "api/models/transcriptsearchresponse.h"

namespace quendel {

TranscriptSearchHit TranscriptSearchHit::decode(const JsonObject &object)
{
    return {decodeOptionalRecord<TranscriptSummary>(object, "document")};
}

QList<TranscriptSummary> TranscriptSearchResponse::documents() const
{
    QList<TranscriptSummary> result;
    // A hit without a document is skipped, so positions in the result need not match those in
    // `hits`.
    for (const TranscriptSearchHit &hit : hits) {
        if (hit.document)
            result.append(*hit.document);
    }
    return result;
}

TranscriptSearchResponse TranscriptSearchResponse::decode(const JsonObject &object)
{
    return {decodeObjectList<TranscriptSearchHit>(object.requiredArray("hits"))};
}

} // namespace quendel
