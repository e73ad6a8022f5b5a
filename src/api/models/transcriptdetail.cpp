#include "api/models/transcriptdetail.h"

#include "api/json/lenientdecoding.h"
#include "api/models/transcriptreading.h"
#include "api/models/transcriptsummary.h"
#include "core/localizedtext.h"

namespace quendel {

namespace {

// "formattedText" (either spelling) unless it is blank, else "text".
QString decodeDetailText(const JsonObject &object)
{
    QString formatted = object.optionalString("formattedText").value_or(QString());
    if (!formatted.trimmed().isEmpty())
        return formatted;
    return object.optionalString("text").value_or(QString());
}

} // namespace

QString TranscriptDetail::displayTitle() const
{
    return transcriptDisplayTitle(headline);
}

QString TranscriptDetail::displayText() const
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return localizedText(QStringLiteral("transcript.no_text_available"),
                         QStringLiteral("No transcript text available yet."));
}

const QList<TranscriptUtterance> &TranscriptDetail::utterances() const
{
    return m_utteranceContent.utterances(utterancesRaw);
}

const TranscriptUtteranceContent &TranscriptDetail::utteranceContent() const
{
    return m_utteranceContent.content(utterancesRaw);
}

void TranscriptDetail::deriveUtteranceContent()
{
    m_utteranceContent = LazyUtteranceContent();
}

TranscriptDetail TranscriptDetail::replacingCollections(const QList<TranscriptCollection> &list) const
{
    TranscriptDetail copy = *this;
    auto [collection, collections] = TranscriptCollections::replacing(list);
    copy.collection = std::move(collection);
    copy.collections = std::move(collections);
    return copy;
}

TranscriptDetail TranscriptDetail::decode(const JsonObject &object)
{
    TranscriptDetail detail;
    detail.recordId = decodeStringOrNumber(object, "id");
    detail.uuid = object.optionalString("uuid").value_or(QString());
    detail.fileId = decodeLenientString(object, "fileId");
    detail.source = object.optionalString("source").value_or(QString());
    detail.chat = decodeOptionalRecordList<TranscriptChatEntry>(object, "chat");
    detail.text = decodeDetailText(object);
    detail.wordsRaw = object.tolerantString("words");
    // "utterances" as JSON text, or as a list that is kept as the reply's own text of it; never fails.
    if (auto text = object.tolerantString("utterances")) {
        detail.utterancesRaw = std::move(text);
    } else if (const auto value = object.value("utterances")) {
        if (auto list = readUtteranceList(*value)) {
            detail.utterancesRaw = qStringFromJsonText(value->rawJson());
            detail.m_utteranceContent = LazyUtteranceContent(std::move(*list));
        }
    }
    detail.headline = object.optionalString("headline").value_or(QString());
    detail.summary = object.optionalString("summary");
    detail.translate = object.optionalString("translate");
    detail.duration = decodeLenientInt(object, "duration");
    detail.createdAt = decodeLenientDate(object, "createdAt");
    detail.isStarred = decodeStarredFlag(object);
    auto [collection, collections] = TranscriptCollections::decode(object);
    detail.collection = std::move(collection);
    detail.collections = std::move(collections);
    detail.access = TranscriptAccessMetadata::decodeIfPresent(object);
    return detail;
}

} // namespace quendel
