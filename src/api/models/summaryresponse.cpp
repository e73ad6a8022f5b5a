/*
 * Decodes a summary reply that may carry a text, a transcript or a job to poll, so a missing code
 * is accepted too. The code is read leniently, the texts strictly.
 */
#include "api/models/summaryresponse.h"

#include "api/json/lenientdecoding.h"
#include "api/models/jobidreading.h"

namespace quendel {

SummaryResponse SummaryResponse::decode(const JsonObject &object)
{
    SummaryResponse response;
    response.code = decodeLenientInt(object, "code");
    response.transcript = decodeOptionalRecord<TranscriptDetail>(object, "transcript");
    response.text = object.optionalString("text");
    response.description = object.optionalString("description");
    response.jobId = decodeJobId(object);
    response.status = object.optionalString("status");
    return response;
}

} // namespace quendel
