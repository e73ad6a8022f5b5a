/*
 * Reads one citation from JSON and converts its start time. Only the speaker and the start may be
 * absent.
 */
#include "ask/engine/askcitation.h"

namespace quendel::ask {

std::optional<double> AskCitation::startSeconds() const
{
    // An unknown start stays empty, because 0 would mean the beginning of the recording. A start
    // of 1500 ms gives 1.5.
    if (!startMs)
        return std::nullopt;
    return *startMs / 1000.0;
}

AskCitation AskCitation::decode(const JsonObject &object)
{
    AskCitation citation;
    citation.number = object.requiredInt("number");
    citation.transcriptUuid = object.requiredString("transcriptUuid");
    citation.workspaceUuid = object.requiredString("workspaceUuid");
    citation.title = object.requiredString("title");
    citation.excerpt = object.requiredString("excerpt");
    citation.speaker = object.optionalString("speaker");
    citation.startMs = object.optionalDouble("startMs");
    citation.createdAt = object.requiredDouble("createdAt");
    return citation;
}

} // namespace quendel::ask
