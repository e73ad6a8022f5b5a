#include "api/models/translationresponse.h"

#include "api/json/lenientdecoding.h"
#include "api/models/jobidreading.h"

#include <QStringList>

namespace quendel {

std::optional<QString> TranslationResponse::utteranceText() const
{
    const QList<TranscriptUtterance> source =
        utterances.isEmpty() ? decodeUtterancesFromOptionalJSONText(utterancesRaw) : utterances;
    QStringList lines;
    for (const TranscriptUtterance &utterance : source) {
        const QString body = utterance.text.trimmed();
        if (body.isEmpty())
            continue;
        const QString speaker = utterance.speaker.trimmed();
        if (speaker.isEmpty()) {
            lines.append(body);
            continue;
        }
        const QString label = speaker.contains(QStringLiteral("speaker"), Qt::CaseInsensitive)
                                  ? speaker
                                  : QStringLiteral("Speaker ") + speaker;
        lines.append(label + QStringLiteral(": ") + body);
    }
    if (!lines.isEmpty())
        return lines.join(QStringLiteral("\n\n"));
    if (!utterancesRaw)
        return std::nullopt;
    const QString raw = utterancesRaw->trimmed();
    return raw.isEmpty() ? std::nullopt : std::optional<QString>(raw);
}

std::optional<QString> TranslationResponse::displayText(std::optional<TranscriptTranslationType> requestedType) const
{
    if (requestedType == TranscriptTranslationType::Utterances)
        return firstNonEmptyTrimmedText({utteranceText(), formattedText, text});
    return firstNonEmptyTrimmedText({formattedText, text, utteranceText()});
}

TranslationResponse TranslationResponse::decode(const JsonObject &object)
{
    TranslationResponse response;
    response.code = decodeLenientInt(object, "code");
    response.text = decodeLenientString(object, "text");
    response.formattedText = decodeLenientString(object, "formattedText");
    if (const auto value = object.value("utterances"))
        response.utterances = readUtteranceList(*value).value_or(QList<TranscriptUtterance>());
    response.utterancesRaw = decodeLenientString(object, "utterances");
    response.description = decodeLenientString(object, "description");
    response.jobId = decodeJobId(object);
    response.status = decodeLenientString(object, "status");
    response.type = decodeLenientString(object, "type");
    return response;
}

} // namespace quendel
