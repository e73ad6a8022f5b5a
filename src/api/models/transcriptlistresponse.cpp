/*
 * Decodes one page of transcripts whose list and active collection may sit at the top level or
 * inside "data". The inner object is read into an envelope, and each of these two fields falls
 * back to it separately when the top level has none.
 */
#include "api/models/transcriptlistresponse.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

namespace {

// The "data" object of a list reply.
struct TranscriptListDataEnvelope {
    QList<TranscriptSummary> transcripts;
    std::optional<TranscriptCollection> activeCollection;

    static TranscriptListDataEnvelope decode(const JsonObject &object)
    {
        TranscriptListDataEnvelope envelope;
        envelope.transcripts = decodeOptionalRecordList<TranscriptSummary>(object, "transcripts")
                                   .value_or(QList<TranscriptSummary>());
        envelope.activeCollection = decodeOptionalRecord<TranscriptCollection>(object, "activeCollection");
        return envelope;
    }
};

} // namespace

TranscriptListResponse TranscriptListResponse::decode(const JsonObject &object)
{
    TranscriptListResponse response;
    response.code = decodeLenientInt(object, "code");
    // Decoded even when the top level supplies both of its fields, so a broken envelope fails.
    const auto envelope = decodeOptionalRecord<TranscriptListDataEnvelope>(object, "data");
    // A top-level list that is present but empty still wins: [] beside two transcripts in "data"
    // gives an empty page.
    if (auto transcripts = decodeOptionalRecordList<TranscriptSummary>(object, "transcripts"))
        response.transcripts = std::move(*transcripts);
    else if (envelope)
        response.transcripts = envelope->transcripts;
    response.sort = object.optionalString("sort");
    response.source = object.optionalString("source");
    response.count = decodeLenientInt(object, "count");
    response.hasMore = object.optionalBool("hasMore");
    response.activeCollection = decodeOptionalRecord<TranscriptCollection>(object, "activeCollection");
    // A reply can thus take its transcripts from the top level and its active collection from
    // "data".
    if (!response.activeCollection && envelope)
        response.activeCollection = envelope->activeCollection;
    return response;
}

} // namespace quendel
