/*
 * Turns transcript data into the trimmed texts and the titles that the reader's content actions
 * work with. The functions keep no state and share one rule: text that is blank after trimming
 * counts as absent, whether it would become a target, an utterance entry or a model text. Type
 * strings are compared exactly, case included.
 */
#include "transcripts/readerpane/readercontent.h"

#include "core/localizedtext.h"

namespace quendel {

std::optional<TranscriptContentTarget> makeTranscriptContentTarget(const QString &type, const QString &text,
                                                                   const TranscriptDetail &detail)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || detail.uuid.trimmed().isEmpty() || type.trimmed().isEmpty())
        return std::nullopt;
    // The uuid and the type are trimmed only for the test and stored as they came; the text alone
    // is stored trimmed.
    return TranscriptContentTarget{detail.uuid, type, trimmed};
}

QString joinedUtteranceText(const QList<TranscriptUtterance> &utterances)
{
    QStringList entries;
    // Speaker "A" with " Hi ", then a blank utterance, then "Bye" without a speaker give "A: Hi",
    // one blank line and "Bye".
    for (const TranscriptUtterance &utterance : utterances) {
        const QString text = utterance.text.trimmed();
        if (text.isEmpty())
            continue;
        const QString speaker = utterance.speaker.trimmed();
        entries.append(speaker.isEmpty() ? text : speaker + QLatin1String(": ") + text);
    }
    return entries.join(QLatin1String("\n\n"));
}

bool hasNonBlankUtterance(const QList<TranscriptUtterance> &utterances)
{
    return std::any_of(utterances.begin(), utterances.end(),
                       [](const TranscriptUtterance &utterance) { return !utterance.text.trimmed().isEmpty(); });
}

QString feedbackTypeTitle(const QString &contentType)
{
    if (contentType == QLatin1String("formatted_text"))
        return localizedText(QStringLiteral("feedback.type.transcript"), QStringLiteral("transcript"));
    if (contentType == QLatin1String("utterances"))
        return localizedText(QStringLiteral("feedback.type.utterances"), QStringLiteral("utterances"));
    if (contentType == QLatin1String("translate"))
        return localizedText(QStringLiteral("feedback.type.translation"), QStringLiteral("translation"));
    if (contentType == QLatin1String("summary"))
        return localizedText(QStringLiteral("feedback.type.summary"), QStringLiteral("summary"));
    // Other types fall back to their own raw words, which are not localized: "action_items"
    // becomes "action items". The copy is needed because replace() changes the string in place.
    QString words = contentType;
    return words.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
}

bool feedbackTypeTitleIsPlural(const QString &contentType)
{
    return contentType == QLatin1String("utterances") || contentType == QLatin1String("action_items");
}

std::optional<QString> trimmedModelText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace quendel
