/*
 * Converts translation types to and from their raw texts, using one table for both directions.
 */
#include "api/models/transcripttranslationtype.h"

#include "api/models/rawvaluetable.h"

namespace quendel {

namespace {

// The size argument must follow the number of rows when a type is added.
constexpr RawValueTable<TranscriptTranslationType, 2> types{{{
    {TranscriptTranslationType::Formatted, "formatted"},
    {TranscriptTranslationType::Utterances, "utterances"},
}}};

} // namespace

QString transcriptTranslationTypeRawValue(TranscriptTranslationType type)
{
    return types.rawValue(type);
}

std::optional<TranscriptTranslationType> transcriptTranslationTypeFromRawValue(const QString &text)
{
    return types.fromRawValue(text);
}

} // namespace quendel
