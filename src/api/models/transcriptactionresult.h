#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The outcome of a transcript action (rename, archive, delete, star, unstar). Every field is strict
/// about its JSON type.
struct TranscriptActionResult {
    std::optional<bool> removed;
    /// True when the service moved the transcript to the organization's trash.
    std::optional<bool> trashed;
    /// Only the wire key spelled exactly "transcriptUUID" fills it.
    std::optional<QString> transcriptUUID;
    std::optional<double> deletedAt;
    std::optional<double> purgeAfter;

    static TranscriptActionResult decode(const JsonObject &object);
    /// A successful reply with an empty body: every field absent.
    static TranscriptActionResult fromEmptySuccessBody() { return {}; }
};

} // namespace quendel
