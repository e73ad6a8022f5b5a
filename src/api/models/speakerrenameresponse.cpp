/*
 * Decodes the reply to a speaker rename and tells a failed job apart from other replies.
 */
#include "api/models/speakerrenameresponse.h"

namespace quendel {

bool SpeakerRenameResponse::isFailedJob(int httpStatus) const
{
    // An unset status compares unequal to the text, and code 500 under HTTP 200 does not match
    // either.
    return code == httpStatus && status == QStringLiteral("failed");
}

SpeakerRenameResponse SpeakerRenameResponse::decode(const JsonObject &object)
{
    SpeakerRenameResponse response;
    response.code = object.requiredInt("code");
    response.jobId = object.optionalString("jobId");
    response.status = object.optionalString("status");
    response.description = object.optionalString("description");
    return response;
}

} // namespace quendel
