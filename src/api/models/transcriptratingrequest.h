#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <optional>

namespace quendel {

/// The user's verdict on a transcript output.
enum class TranscriptContentRating { Like, Dislike };

/// "like" or "dislike".
QString transcriptContentRatingRawValue(TranscriptContentRating rating);
/// The rating with exactly this raw value, else nothing.
std::optional<TranscriptContentRating> transcriptContentRatingFromRawValue(const QString &text);

/// The body of a rating of one output ("summary", "formatted_text" …) of a transcript.
struct TranscriptRatingRequest {
    QString transcriptUUID;
    QString type;
    TranscriptContentRating rate = TranscriptContentRating::Like;
    /// The service wants the rating twice; senders give both the same value.
    TranscriptContentRating feedbackType = TranscriptContentRating::Like;
    std::optional<QString> feedback;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
