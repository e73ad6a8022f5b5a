#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The job id of a job answer under "job_id", then "jobId": a JSON string as sent (also empty), else an
/// integer as its text, else a finite number in the 64-bit range cut to an integer. Never fails.
std::optional<QString> decodeJobId(const JsonObject &object);

} // namespace quendel
