#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <optional>

namespace quendel {

/// The body that adds a transcript to a collection, removes it, or ("replace" without a collection)
/// takes it out of every collection.
struct TranscriptCollectionRequest {
    std::optional<QString> collectionUUID;
    /// "add", "remove" or "replace".
    QString operation;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
