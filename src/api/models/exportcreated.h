#pragma once

#include "api/json/jsonobject.h"

#include <QString>

namespace quendel {

/// The answer to a direct export: the job to follow.
struct ExportCreated {
    QString jobId;

    static ExportCreated decode(const JsonObject &object) { return {object.requiredString("jobId")}; }
};

} // namespace quendel
