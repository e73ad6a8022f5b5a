#pragma once

#include "api/models/transcriptcollection.h"
#include "api/models/transcriptsummary.h"

#include <QList>
#include <optional>

namespace quendel {

/// One page of the transcript list. The service may wrap the list and the active collection in a
/// "data" object; top-level values win field by field.
struct TranscriptListResponse {
    std::optional<qint64> code;
    QList<TranscriptSummary> transcripts;
    std::optional<QString> sort;
    std::optional<QString> source;
    std::optional<qint64> count;
    /// Absent counts as no further page.
    std::optional<bool> hasMore;
    std::optional<TranscriptCollection> activeCollection;

    static TranscriptListResponse decode(const JsonObject &object);
};

} // namespace quendel
