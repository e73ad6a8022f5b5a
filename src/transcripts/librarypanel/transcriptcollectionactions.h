#pragma once

#include "api/models/transcriptcollection.h"
#include "api/models/transcriptsummary.h"

#include <QList>
#include <functional>
#include <optional>

class QMenu;

namespace quendel {

/// The "Collection" submenu of a transcript: one entry per collection of the transcript's
/// workspace, with a checkmark on those the transcript is in (choosing it takes the transcript
/// out) and the collection's own symbol on the others (choosing it puts the transcript in); a
/// disabled "No Collections Available" when the workspace has none.
struct TranscriptCollectionActions {
    TranscriptSummary transcript;
    QList<TranscriptCollection> collections;
    std::function<void(std::optional<TranscriptCollection>)> onAssignCollection;

    /// Whether `collection` belongs with the transcript's workspace: yes when either workspace is
    /// unknown, else when the uuids match in any letter case.
    static bool isInTranscriptWorkspace(const TranscriptSummary &transcript, const TranscriptCollection &collection);
    /// The collections of the transcript's workspace, in their order.
    static QList<TranscriptCollection> workspaceCollections(const TranscriptSummary &transcript,
                                                            const QList<TranscriptCollection> &collections);
    /// The workspace's collections other than the transcript's current primary one.
    static QList<TranscriptCollection> availableCollections(const TranscriptSummary &transcript,
                                                            const QList<TranscriptCollection> &collections);

    /// Adds the entries to `menu`.
    void addTo(QMenu &menu) const;
};

} // namespace quendel
