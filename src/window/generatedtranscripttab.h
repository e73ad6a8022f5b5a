#pragma once

#include "api/models/transcriptaiaction.h"
#include "api/models/transcripttranslationtype.h"

#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace quendel {

/// A tab of generated content beside the plain transcript: one AI output, or one translation in
/// one form. The two forms of a language share an identifier (opening the other form addresses
/// the same tab) yet compare unequal.
class GeneratedTranscriptTab {
public:
    struct Translation {
        QString code;
        TranscriptTranslationType type;
        bool operator==(const Translation &) const = default;
    };

    static GeneratedTranscriptTab action(TranscriptAIAction action) { return GeneratedTranscriptTab(action); }
    static GeneratedTranscriptTab translation(QString code, TranscriptTranslationType type)
    {
        return GeneratedTranscriptTab(Translation{std::move(code), type});
    }

    std::optional<TranscriptAIAction> aiAction() const;
    std::optional<Translation> translationValue() const;

    /// "action-<raw value>" or "translation-<code>".
    QString id() const;
    /// The action's heading, or "Translation (<language>)" with the language's native name as
    /// `nativeLanguageName` gives it, else the code itself.
    QString title(const std::function<std::optional<QString>(const QString &code)> &nativeLanguageName) const;

    bool operator==(const GeneratedTranscriptTab &) const = default;

private:
    explicit GeneratedTranscriptTab(std::variant<TranscriptAIAction, Translation> value) : m_value(std::move(value)) {}

    std::variant<TranscriptAIAction, Translation> m_value;
};

size_t qHash(const GeneratedTranscriptTab &tab, size_t seed = 0);

} // namespace quendel
