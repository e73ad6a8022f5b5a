#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonscalar.h"
#include "api/models/transcriptcollection.h"

#include <QList>
#include <optional>

namespace quendel {

// Field readings that transcript summaries and details share.

/// "starred": a JSON true or false as it is; otherwise the string-or-number text, true for "1" or
/// "true" in any case (not trimmed). Never fails.
bool decodeStarredFlag(const JsonObject &transcript);
/// The same reading of the value of "starred".
bool decodeStarredFlag(const JsonScalar &starred);

/// A transcript's collection and collections: "collections" as sent (also when empty), else the
/// one-element list of "collection", else none.
struct TranscriptCollections {
    std::optional<TranscriptCollection> collection;
    QList<TranscriptCollection> collections;

    static TranscriptCollections decode(const JsonObject &transcript);
    /// The first of `list` (or none) and the very list.
    static TranscriptCollections replacing(const QList<TranscriptCollection> &list);
};

} // namespace quendel
