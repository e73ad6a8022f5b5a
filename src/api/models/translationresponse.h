#pragma once

#include "api/models/transcripttranslationtype.h"
#include "api/models/transcriptutterance.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The answer of GET transcript/<id>/translate and of its job poll. Lenient throughout: it never fails
/// on a field.
struct TranslationResponse {
    std::optional<qint64> code;
    std::optional<QString> text;
    std::optional<QString> formattedText;
    /// Empty when "utterances" is not a list of utterance objects.
    QList<TranscriptUtterance> utterances;
    /// "utterances" when the service sent it as JSON text (or a number).
    std::optional<QString> utterancesRaw;
    std::optional<QString> description;
    std::optional<QString> jobId;
    std::optional<QString> status;
    /// The service's own type text, not mapped.
    std::optional<QString> type;

    /// The translated utterances as "Speaker …: text" paragraphs joined by a blank line (a name that
    /// already says "speaker" is kept as it is); without any, the raw text trimmed.
    std::optional<QString> utteranceText() const;
    /// The text to show for a translation asked for as `requestedType`.
    std::optional<QString> displayText(std::optional<TranscriptTranslationType> requestedType) const;

    static TranslationResponse decode(const JsonObject &object);
};

} // namespace quendel
