#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The answer of POST "utterances" (renaming a speaker) and of its job poll. Strict: "code" is a
/// required integer and the texts must be JSON strings.
struct SpeakerRenameResponse {
    qint64 code = 0;
    std::optional<QString> jobId;
    std::optional<QString> status;
    std::optional<QString> description;

    /// A job the service reports as failed under the reply's own HTTP status; such a reply on a job
    /// poll is the request's result, not an error.
    bool isFailedJob(int httpStatus) const;

    static SpeakerRenameResponse decode(const JsonObject &object);
};

} // namespace quendel
