#pragma once

#include "api/models/transcriptdetail.h"

#include <optional>

namespace quendel {

/// The reply of GET transcript/<id>. A top-level "collection" is folded into a transcript that has
/// none of its own.
struct TranscriptDetailResponse {
    std::optional<qint64> code;
    std::optional<TranscriptDetail> transcript;

    static TranscriptDetailResponse decode(const JsonObject &object);
    /// The same under the cursor.
    static TranscriptDetailResponse decode(JsonCursorValue &object);

private:
    void foldCollection(const std::optional<TranscriptCollection> &collection);
};

} // namespace quendel
