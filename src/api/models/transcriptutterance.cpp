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
