#pragma once

#include <QString>
#include <optional>

namespace quendel {

/// A citation of an AI answer, or a search hit, that opens a transcript: what the library needs to
/// select it.
struct AskCitation {
    QString transcriptUuid;
    QString title;
    /// Seconds since 1970.
    double createdAt = 0;
    /// Milliseconds from the start of the recording.
    std::optional<double> startMs;
};

} // namespace quendel
