#pragma once

#include <QString>
#include <optional>

namespace quendel {

/// The shape a translation is asked for, sent as the "type" query value.
enum class TranscriptTranslationType { Formatted, Utterances };

/// "formatted" or "utterances".
QString transcriptTranslationTypeRawValue(TranscriptTranslationType type);
/// The type with exactly this raw value (case-sensitive), else nothing.
std::optional<TranscriptTranslationType> transcriptTranslationTypeFromRawValue(const QString &text);

} // namespace quendel
