/*
 * Builds a transcript detail from JSON in two ways: from an object with lookup by key, and from a
 * cursor that visits the members one after another. The cursor path handles simple fields on the
 * spot, sets aside the chat, collection and access keys, and decodes those at the end with the
 * functions the object path uses. A field added to one path must be added to the other. Utterances
 * are held as raw text beside a lazy holder of their content, and the accessors bring the two
 * together.
 */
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
    // Trimming serves the test alone; the formatted text is returned with its outer spaces.
    QString formatted = object.optionalString("formattedText").value_or(QString());
    if (!formatted.trimmed().isEmpty())
        return formatted;
    return object.optionalString("text").value_or(QString());
}

// The keys a detail reads under the cursor: its own, then those the document readers decode.
enum DetailKey : std::size_t {
    // Each enumerator is the index of its key in the `detailKeys` list, so both must keep the same
    // order: `durationKey` is 5, and "duration" is the sixth entry.
    idKey, uuidKey, headlineKey, createdAtKey, starredKey, durationKey, formattedTextKey, textKey, utterancesKey,
    fileIdKey, sourceKey, wordsKey, summaryKey, translateKey, firstKeptKey
};

const JsonFieldKeys &detailKeys()
{
    static const JsonFieldKeys keys = [] {
        // The first fourteen entries have a case of their own in the cursor decoding; from "chat"
        // at index 14 on, members go to its default branch.
        std::vector<std::string_view> list{"id", "uuid", "headline", "createdAt", "starred", "duration",
                                           "formattedText", "text", "utterances", "fileId", "source", "words",
                                           "summary", "translate", "chat", "collection", "collections"};
        // Appended last, so the indices that `DetailKey` names do not shift.
        for (const std::string_view key : TranscriptAccessMetadata::transcriptKeys())
            list.push_back(key);
        return JsonFieldKeys(list);
    }();
    return keys;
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
    // Drops any content held for an earlier `utterancesRaw`. Call it after changing that text, or
    // the accessors may still answer from the old one.
    m_utteranceContent = LazyUtteranceContent();
}

TranscriptDetail TranscriptDetail::replacingCollections(const QList<TranscriptCollection> &list) const
{
    // Works on a copy, so this detail keeps its own collections. The single collection and the
    // list come from one result and stay in step.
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
        // A list that cannot be read sets neither the raw text nor the content, so the two never
        // disagree.
        if (auto list = readUtteranceList(*value)) {
            detail.utterancesRaw = JsonText::copied(value->rawJson());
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

TranscriptDetail TranscriptDetail::decode(JsonCursorValue &object)
{
    TranscriptDetail detail;
    // These wait until the loop ends, because members can come in any order: the id must be known
    // to be present, and the text is a choice between two keys.
    std::optional<QString> recordId;
    std::optional<QString> formattedText;
    std::optional<QString> plainText;
    JsonKeptMembers kept(object.keyDecoding());
    // The index passed in is the key's place in `detailKeys`, which is why it can be compared with
    // `DetailKey`.
    object.readMembers(detailKeys(), [&](std::size_t index, JsonCursorValue &value) {
        switch (index) {
        case idKey:
            recordId = stringOrNumberText(value.scalar());
            break;
        case uuidKey:
            detail.uuid = value.optionalString().value_or(QString());
            break;
        case headlineKey:
            detail.headline = value.optionalString().value_or(QString());
            break;
        case createdAtKey:
            detail.createdAt = decodeLenientDate(value.scalar());
            break;
        case starredKey:
            detail.isStarred = decodeStarredFlag(value.scalar());
            break;
        case durationKey:
            detail.duration = decodeLenientInt(value.scalar());
            break;
        case formattedTextKey:
            formattedText = value.optionalString();
            break;
        case textKey:
            plainText = value.optionalString();
            break;
        case utterancesKey:
            // JSON text, or a list of objects kept as the reply's own text of it; never fails.
            if (value.kind() == JsonNode::Kind::String) {
                detail.utterancesRaw = JsonText::copied(value.scalar().string());
            } else if (value.kind() == JsonNode::Kind::Array) {
                // Elements are decoded while the cursor gathers the list's own text, so both come
                // from a single pass.
                QList<TranscriptUtterance> utterances;
                detail.utterancesRaw = value.forEachElementWithText([&](JsonCursorValue &element) {
                    // One element of another kind ends the whole cursor reading, not just this
                    // list.
                    if (element.kind() != JsonNode::Kind::Object)
                        giveUpCursorReading();
                    utterances.append(TranscriptUtterance::decode(element));
                });
                detail.m_utteranceContent = LazyUtteranceContent(std::move(utterances));
            }
            // A null, number, boolean or object gets here with the utterances left empty.
            break;
        case fileIdKey:
            detail.fileId = decodeLenientString(value.scalar());
            break;
        case sourceKey:
            detail.source = value.optionalString().value_or(QString());
            break;
        case wordsKey:
            // Checks the kind first, so a value that is not a string is passed over where
            // `optionalString` would be strict.
            if (const JsonScalar words = value.scalar(); words.kind() == JsonNode::Kind::String)
                detail.wordsRaw = qStringFromJsonText(words.string());
            break;
        case summaryKey:
            detail.summary = value.optionalString();
            break;
        case translateKey:
            detail.translate = value.optionalString();
            break;
        default:
            // These members are decoded from an object rather than from the cursor, so they are
            // put aside for `kept.decode`.
            value.keepIn(kept);
            break;
        }
    });
    // Reached when the id is missing or `stringOrNumberText` got no text from it.
    if (!recordId)
        giveUpCursorReading();
    detail.recordId = std::move(*recordId);
    // Makes the same choice as `decodeDetailText`: a formatted text of spaces beside the plain
    // text "Hi" gives "Hi", whichever came first.
    detail.text = formattedText && !formattedText->trimmed().isEmpty() ? *formattedText : plainText.value_or(QString());
    // Runs after the loop because the collections and the access data each draw on several keys,
    // which are complete only now.
    kept.decode([&detail](const JsonObject &transcript) {
        detail.chat = decodeOptionalRecordList<TranscriptChatEntry>(transcript, "chat");
        auto [collection, collections] = TranscriptCollections::decode(transcript);
        detail.collection = std::move(collection);
        detail.collections = std::move(collections);
        detail.access = TranscriptAccessMetadata::decodeIfPresent(transcript);
    });
    return detail;
}

} // namespace quendel
