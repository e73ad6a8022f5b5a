#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// A speaker-identification job.
struct CalendarJob {
    QString jobId;
    /// The job's state word ("complete" when done).
    QString status;
    std::optional<QString> errorCode;

    static CalendarJob decode(const JsonObject &object);
};

} // namespace quendel
