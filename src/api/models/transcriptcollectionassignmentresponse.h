#pragma once

#include "api/models/transcriptcollection.h"

#include <QList>
#include <optional>

namespace quendel {

/// The reply of filing a transcript into collections.
struct TranscriptCollectionAssignmentResponse {
    std::optional<qint64> code;
    std::optional<TranscriptCollection> collection;
    /// "collections" as sent; without it, `collection` alone (or nothing).
    QList<TranscriptCollection> collections;
    std::optional<QString> collectionBadgeHTML;

    static TranscriptCollectionAssignmentResponse decode(const JsonObject &object);
};

} // namespace quendel
