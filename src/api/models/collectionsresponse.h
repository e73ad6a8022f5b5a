#pragma once

#include "api/models/transcriptcollection.h"

#include <QList>
#include <optional>

namespace quendel {

/// The reply of GET "collections".
struct CollectionsResponse {
    std::optional<qint64> code;
    QList<TranscriptCollection> collections;
    /// The service's count, else the number of `collections`.
    std::optional<qint64> count;
    std::optional<qint64> totalTranscriptsCount;

    static CollectionsResponse decode(const JsonObject &object);
};

} // namespace quendel
