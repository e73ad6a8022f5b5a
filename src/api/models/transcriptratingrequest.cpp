/*
 * Builds the JSON body of a rating and maps ratings to and from their texts through one table.
 */
#include "api/models/transcriptratingrequest.h"

#include "api/models/rawvaluetable.h"

namespace quendel {

namespace {

constexpr RawValueTable<TranscriptContentRating, 2> ratings{{{
    {TranscriptContentRating::Like, "like"},
    {TranscriptContentRating::Dislike, "dislike"},
}}};

} // namespace

QString transcriptContentRatingRawValue(TranscriptContentRating rating)
{
    return ratings.rawValue(rating);
}

std::optional<TranscriptContentRating> transcriptContentRatingFromRawValue(const QString &text)
{
    // The match is exact, so "like" gives Like but "LIKE" gives nothing.
    return ratings.fromRawValue(text);
}

JsonObjectWriter TranscriptRatingRequest::toJson() const
{
    JsonObjectWriter body;
    body.set("transcript_uuid", transcriptUUID);
    body.set("type", type);
    body.set("rate", transcriptContentRatingRawValue(rate));
    body.set("feedback_type", transcriptContentRatingRawValue(feedbackType));
    // Absent feedback leaves the key out of the body.
    body.setIfPresent("feedback", feedback);
    return body;
}

} // namespace quendel
