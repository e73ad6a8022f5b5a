#pragma once

#include "api/models/transcriptcollection.h"

#include <QUuid>
#include <optional>

namespace quendel {

/// Opens the collection editor: a new collection when `collection` is empty, else that one.
struct CollectionEditorDraft {
    QUuid id = QUuid::createUuid();
    std::optional<TranscriptCollection> collection;

    bool operator==(const CollectionEditorDraft &) const = default;
};

} // namespace quendel
