#pragma once

#include "api/models/transcriptcollection.h"

#include <QList>
#include <optional>

namespace quendel {

/// The reply of creating or changing a collection.
struct CollectionMutationResponse {
    std::optional<qint64> code;
    QList<TranscriptCollection> collections;
    /// The service's count, else the number of `collections`.
    std::optional<qint64> count;
    /// Only a JSON true counts.
    bool created = false;
    bool updated = false;
    /// From "collection_uuid" or "collectionUuid".
    std::optional<QString> collectionUUID;

    static CollectionMutationResponse decode(const JsonObject &object);
};

} // namespace quendel
