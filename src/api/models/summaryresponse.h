#pragma once

#include "api/models/transcriptdetail.h"

#include <QString>
#include <optional>

namespace quendel {

/// The answer of GET transcript/<id>/summary and of its job poll.
struct SummaryResponse {
    std::optional<qint64> code;
    std::optional<TranscriptDetail> transcript;
    std::optional<QString> text;
    std::optional<QString> description;
    std::optional<QString> jobId;
    std::optional<QString> status;

    static SummaryResponse decode(const JsonObject &object);
};

} // namespace quendel
