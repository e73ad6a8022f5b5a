/*
 * Implements a value that is either an AI action or a translation held in one variant. The
 * identifier, title and hash each try the action first and otherwise read the translation, so a
 * third alternative would need a branch in all three.
 */
#include "window/generatedtranscripttab.h"

#include "core/localizedtext.h"
#include "transcripts/library/transcriptaiactiontexts.h"

#include <QHashFunctions>

namespace quendel {

std::optional<TranscriptAIAction> GeneratedTranscriptTab::aiAction() const
{
    if (const auto *action = std::get_if<TranscriptAIAction>(&m_value))
        return *action;
    return std::nullopt;
}

std::optional<GeneratedTranscriptTab::Translation> GeneratedTranscriptTab::translationValue() const
{
    if (const auto *translation = std::get_if<Translation>(&m_value))
        return *translation;
    return std::nullopt;
}

QString GeneratedTranscriptTab::id() const
{
    if (const auto action = aiAction())
        return QStringLiteral("action-") + transcriptAIActionRawValue(*action);
    // The type is left out, so the text and utterance forms of "de" both give "translation-de".
    return QStringLiteral("translation-") + translationValue()->code;
}

QString GeneratedTranscriptTab::title(
    const std::function<std::optional<QString>(const QString &code)> &nativeLanguageName) const
{
    if (const auto action = aiAction())
        return transcriptAIActionTitle(*action);
    const QString code = translationValue()->code;
    // With no native name for "de" the title falls back to "Translation (de)". The callback is
    // called without a check, so it must hold a function whenever the tab is a translation.
    return localizedText(QStringLiteral("transcript.translation.title_with_language"), QStringLiteral("Translation (%1)"),
                         {nativeLanguageName(code).value_or(code)});
}

// The leading 0 or 1 keeps the two kinds apart. The translation's type is hashed although id()
// omits it, matching operator==, which tells the two forms apart.
size_t qHash(const GeneratedTranscriptTab &tab, size_t seed)
{
    if (const auto action = tab.aiAction())
        return qHashMulti(seed, 0, int(*action));
    const auto translation = *tab.translationValue();
    return qHashMulti(seed, 1, translation.code, int(translation.type));
}

} // namespace quendel
