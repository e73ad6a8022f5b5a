#include "api/models/transcriptreading.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

bool decodeStarredFlag(const JsonObject &transcript)
{
    const JsonMember *starred = transcript.member("starred");
    return starred && decodeStarredFlag(JsonScalar::of(starred->value));
}

bool decodeStarredFlag(const JsonScalar &starred)
{
    // The service sends this flag as a boolean too; reading it only as text or number would turn
    // a JSON true into "not starred".
    if (starred.kind() == JsonNode::Kind::Bool)
        return starred.boolean();
    const auto text = stringOrNumberText(starred);
    return text && (*text == u'1' || text->toLower() == QStringLiteral("true"));
}

TranscriptCollections TranscriptCollections::decode(const JsonObject &transcript)
{
    TranscriptCollections result;
    result.collection = decodeOptionalRecord<TranscriptCollection>(transcript, "collection");
    if (auto list = decodeOptionalRecordList<TranscriptCollection>(transcript, "collections"))
        result.collections = std::move(*list);
    else if (result.collection)
        result.collections = {*result.collection};
    return result;
}

TranscriptCollections TranscriptCollections::replacing(const QList<TranscriptCollection> &list)
{
    TranscriptCollections result;
    if (!list.isEmpty())
        result.collection = list.first();
    result.collections = list;
    return result;
}

} // namespace quendel
