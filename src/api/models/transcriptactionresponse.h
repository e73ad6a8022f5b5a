#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The answer of GET transcript/<id>/<AI action> and of its job poll.
struct TranscriptActionResponse {
    std::optional<qint64> code;
    std::optional<QString> text;
    std::optional<QString> description;
    std::optional<QString> jobId;
    std::optional<QString> status;

    static TranscriptActionResponse decode(const JsonObject &object);
};

} // namespace quendel
