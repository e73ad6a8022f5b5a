/*
 * Reads a job's id and status, which must both be there, and an error code that may be missing.
 */
#include "api/models/calendarjob.h"

namespace quendel {

CalendarJob CalendarJob::decode(const JsonObject &object)
{
    CalendarJob job;
    job.jobId = object.requiredString("jobId");
    job.status = object.requiredString("status");
    job.errorCode = object.optionalString("errorCode");
    return job;
}

} // namespace quendel
