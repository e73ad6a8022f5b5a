/*
 * Decodes the reply to an AI action, which may hold the text or a job to poll. The code is read
 * leniently, the texts strictly.
 */
#include "api/models/transcriptactionresponse.h"

#include "api/json/lenientdecoding.h"
#include "api/models/jobidreading.h"

namespace quendel {

TranscriptActionResponse TranscriptActionResponse::decode(const JsonObject &object)
{
    TranscriptActionResponse response;
    response.code = decodeLenientInt(object, "code");
    response.text = object.optionalString("text");
    response.description = object.optionalString("description");
    response.jobId = decodeJobId(object);
    response.status = object.optionalString("status");
    return response;
}

} // namespace quendel
