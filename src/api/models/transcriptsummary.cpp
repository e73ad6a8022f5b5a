/*
 * Decodes one transcript row, picks its display title and makes copies with other collections.
 * Decoding and replacing both go through TranscriptCollections, which yields the single collection
 * and the list together.
 */
#include "api/models/transcriptsummary.h"

#include "api/json/lenientdecoding.h"
#include "api/models/transcriptreading.h"
#include "core/localizedtext.h"

namespace quendel {

QString transcriptDisplayTitle(const QString &headline)
{
    if (!headline.isEmpty())
        return headline;
    return localizedText(QStringLiteral("transcript.untitled"), QStringLiteral("Untitled transcript"));
}

QString TranscriptSummary::displayTitle() const
{
    return transcriptDisplayTitle(headline);
}

TranscriptSummary TranscriptSummary::replacingCollections(const QList<TranscriptCollection> &list) const
{
    TranscriptSummary copy = *this;
    // For [A, B] the copy gets collection A and the list [A, B]; for an empty list it loses both.
    auto [collection, collections] = TranscriptCollections::replacing(list);
    copy.collection = std::move(collection);
    copy.collections = std::move(collections);
    return copy;
}

TranscriptSummary TranscriptSummary::decode(const JsonObject &object)
{
    TranscriptSummary summary;
    summary.recordId = decodeStringOrNumber(object, "id");
    summary.uuid = object.requiredString("uuid");
    summary.fileId = decodeLenientString(object, "fileId");
    // A missing source or headline ends as an empty string, so it cannot be told from an empty one
    // later.
    summary.source = object.optionalString("source").value_or(QString());
    summary.headline = object.optionalString("headline").value_or(QString());
    summary.createdAt = decodeLenientDate(object, "createdAt");
    summary.isStarred = decodeStarredFlag(object);
    // A lone "collection" A also gives the list [A], but an empty "collections" that was sent
    // stays empty.
    auto [collection, collections] = TranscriptCollections::decode(object);
    summary.collection = std::move(collection);
    summary.collections = std::move(collections);
    summary.access = TranscriptAccessMetadata::decodeIfPresent(object);
    return summary;
}

} // namespace quendel
