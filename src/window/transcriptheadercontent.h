#pragma once

#include "api/models/transcriptcollection.h"
#include "api/models/transcriptutterance.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// What the transcript header's collection chip shows for a transcript's collections.
struct CollectionChipContent {
    /// "Uncategorized", or the primary collection's display name.
    QString title;
    QString symbolName;
    /// "+N" for the other collections, when there are any.
    std::optional<QString> extraCount;
    /// Every collection's display name, joined by ", "; empty without collections.
    QString helpText;
    bool uncategorized = true;

    bool operator==(const CollectionChipContent &) const = default;
};

/// The first collection that is not a default one; the first one when all are default.
std::optional<TranscriptCollection> primaryCollection(const QList<TranscriptCollection> &collections);

CollectionChipContent collectionChipContent(const QList<TranscriptCollection> &collections);

/// The speakers of `utterances` told apart without regard to case or surrounding white space;
/// blank speakers do not count.
int distinctSpeakerCount(const QList<TranscriptUtterance> &utterances);

} // namespace quendel
