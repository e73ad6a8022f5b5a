/*
 * Decodes the outcome of a transcript action; a missing key leaves its field unset, so "not
 * reported" stays distinct from false or zero.
 */
#include "api/models/transcriptactionresult.h"

namespace quendel {

TranscriptActionResult TranscriptActionResult::decode(const JsonObject &object)
{
    TranscriptActionResult result;
    result.removed = object.optionalBool("removed");
    result.trashed = object.optionalBool("trashed");
    result.transcriptUUID = object.optionalString("transcriptUUID");
    result.deletedAt = object.optionalDouble("deletedAt");
    result.purgeAfter = object.optionalDouble("purgeAfter");
    return result;
}

} // namespace quendel
