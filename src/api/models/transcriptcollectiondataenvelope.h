#pragma once

#include "api/models/transcriptcollection.h"

#include <QList>
#include <optional>

namespace quendel {

/// The "data" object in which collection replies may wrap their collections and the active collection.
struct TranscriptCollectionDataEnvelope {
    QList<TranscriptCollection> collections;
    std::optional<TranscriptCollection> activeCollection;

    static TranscriptCollectionDataEnvelope decode(const JsonObject &object);
};

/// The collections of a reply: a top-level "collections" list (also when empty), else the list inside
/// "data", else none. "data" is decoded even beside a top-level list, so a broken envelope fails the
/// reply.
QList<TranscriptCollection> decodeMergedCollections(const JsonObject &reply);

/// The count of a collections reply: the service's "count", else the number of `collections`.
qint64 decodeCollectionCount(const JsonObject &reply, const QList<TranscriptCollection> &collections);

} // namespace quendel
