#include "api/models/transcriptreading.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

bool decodeStarredFlag(const JsonObject &transcript)
{
    // The service sends this flag as a boolean too; reading it only as text or number would turn
    // a JSON true into "not starred".
    if (const auto value = transcript.value("starred"); value && value->isBool())
        return value->requiredBool();
    QString text;
    try {
        text = decodeStringOrNumber(transcript, "starred");
    } catch (const DecodingError &) {
        return false;
    }
    return text == u'1' || text.toLower() == QStringLiteral("true");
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
