#include "api/models/transcriptutterance.h"

#include "api/json/jsonparser.h"
#include "api/json/lenientdecoding.h"

#include <QHashFunctions>

namespace quendel {

namespace {

// The parsed JSON of `bytes`, or nothing when they are not JSON.
std::optional<JsonDocument> parsedOrNothing(const QByteArray &bytes)
{
    try {
        return parseJson(bytes);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

std::optional<QList<TranscriptUtterance>> utteranceListFromBytes(const QByteArray &bytes)
{
    const auto document = parsedOrNothing(bytes);
    if (!document)
        return std::nullopt;
    return readUtteranceList(JsonValue(*document, KeyDecoding::Exact));
}

// The utterance when every member it reads is in its everyday form (texts as strings, offsets as
// integers) under a key spelled as it reads it; else nothing, and the lenient reading decides. Read in
// one pass over the members, as a transcript holds tens of thousands of them.
std::optional<TranscriptUtterance> everydayUtterance(JsonNode object, KeyDecoding keyDecoding)
{
    TranscriptUtterance utterance;
    const bool everyday = object.forEachMember([&](std::string_view key, JsonNode value) {
        // A converted key could fill one that is read: the lookups judge it.
        if (keyDecoding == KeyDecoding::FromSnakeCase && key.find('_') != std::string_view::npos)
            return false;
        QString *text = key == "speaker" ? &utterance.speaker : key == "text" ? &utterance.text : nullptr;
        if (text) {
            if (value.kind() != JsonNode::Kind::String)
                return false;
            *text = qStringFromJsonText(value.string());
            return true;
        }
        std::optional<qint64> *offset = key == "start" ? &utterance.start : key == "end" ? &utterance.end : nullptr;
        if (offset) {
            if (value.kind() != JsonNode::Kind::Integer)
                return false;
            *offset = value.integer();
        }
        return true;
    });
    if (!everyday)
        return std::nullopt;
    return utterance;
}

} // namespace

TranscriptUtterance TranscriptUtterance::decode(const JsonObject &object)
{
    TranscriptUtterance utterance;
    utterance.speaker = decodeStringOrIntegerText(object, "speaker").value_or(QString());
    utterance.text = decodeStringOrIntegerText(object, "text").value_or(QString());
    utterance.start = decodeLenientInt(object, "start");
    utterance.end = decodeLenientInt(object, "end");
    return utterance;
}

TranscriptUtterance TranscriptUtterance::decode(JsonCursorValue &object)
{
    static const JsonFieldKeys keys{"speaker", "text", "start", "end"};
    TranscriptUtterance utterance;
    object.readMembers(keys, [&](std::size_t index, JsonCursorValue &value) {
        const JsonScalar scalar = value.scalar();
        // Texts as strings and offsets as integers are read at once: a transcript holds tens of
        // thousands of utterances. Other forms take the lenient readings.
        if (index < 2) {
            QString &text = index == 0 ? utterance.speaker : utterance.text;
            text = scalar.kind() == JsonNode::Kind::String ? qStringFromJsonText(scalar.string())
                                                          : decodeStringOrIntegerText(scalar).value_or(QString());
        } else {
            std::optional<qint64> &offset = index == 2 ? utterance.start : utterance.end;
            offset = scalar.kind() == JsonNode::Kind::Integer ? scalar.integer() : decodeLenientInt(scalar);
        }
    });
    return utterance;
}

JsonObjectWriter TranscriptUtterance::toJson() const
{
    JsonObjectWriter writer(KeyEncoding::Exact);
    writer.set("speaker", speaker).set("text", text).setIfPresent("start", start).setIfPresent("end", end);
    return writer;
}

size_t qHash(const TranscriptUtterance &utterance, size_t seed)
{
    return qHashMulti(seed, utterance.speaker, utterance.text, utterance.start.value_or(-1),
                      utterance.start.has_value(), utterance.end.value_or(-1), utterance.end.has_value());
}

std::optional<QList<TranscriptUtterance>> readUtteranceList(const JsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const JsonArray array(value);
    QList<TranscriptUtterance> utterances;
    utterances.reserve(qsizetype(array.size()));
    for (const JsonValue element : array) {
        if (!element.isObject())
            return std::nullopt;
        if (auto everyday = everydayUtterance(element.node(), element.keyDecoding()))
            utterances.append(std::move(*everyday));
        else
            utterances.append(TranscriptUtterance::decode(JsonObject(element)));
    }
    return utterances;
}

QString utterancesJSONText(const QList<TranscriptUtterance> &utterances)
{
    JsonArrayWriter array;
    for (const TranscriptUtterance &utterance : utterances)
        array.append(utterance.toJson());
    return QString::fromUtf8(jsonBytes(array.json()));
}

QList<TranscriptUtterance> decodeUtterancesFromJSONText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QByteArray bytes = trimmed.toUtf8();
    if (auto list = utteranceListFromBytes(bytes))
        return *list;

    // The list may come quoted once, as a JSON string whose content is the array's text.
    const auto quoted = parsedOrNothing(bytes);
    if (!quoted || quoted->root().kind() != JsonNode::Kind::String)
        return {};
    const std::string_view inner = quoted->root().string();
    return utteranceListFromBytes(QByteArray(inner.data(), qsizetype(inner.size()))).value_or(QList<TranscriptUtterance>());
}

QList<TranscriptUtterance> decodeUtterancesFromOptionalJSONText(const std::optional<QString> &text)
{
    return text ? decodeUtterancesFromJSONText(*text) : QList<TranscriptUtterance>();
}

} // namespace quendel
