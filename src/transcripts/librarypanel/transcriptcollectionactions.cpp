/*
 * Decides which collections fit a transcript and fills a menu with them. `isInTranscriptWorkspace`
 * is the one test of belonging; both list methods build on it and keep the order of the given
 * list. `addTo` offers the workspace's collections, marks those that hold the transcript and hands
 * a chosen one to the assign callback.
 */
#include "transcripts/librarypanel/transcriptcollectionactions.h"

#include "core/localizedtext.h"
#include "collections/collectionicon.h"
#include "ui/design/mnemonicsafe.h"
#include "ui/design/symbols.h"

#include <QMenu>

namespace quendel {

bool TranscriptCollectionActions::isInTranscriptWorkspace(const TranscriptSummary &transcript,
                                                          const TranscriptCollection &collection)
{
    // An unknown workspace on either side counts as a match, so such a collection is offered
    // rather than hidden.
    if (!transcript.access || !transcript.access->workspaceUUID || !collection.workspaceUUID)
        return true;
    // Ignores case, so "AB12" and "ab12" name the same workspace.
    return transcript.access->workspaceUUID->compare(*collection.workspaceUUID, Qt::CaseInsensitive) == 0;
}

QList<TranscriptCollection> TranscriptCollectionActions::workspaceCollections(
    const TranscriptSummary &transcript, const QList<TranscriptCollection> &collections)
{
    QList<TranscriptCollection> matching;
    for (const TranscriptCollection &collection : collections)
        if (isInTranscriptWorkspace(transcript, collection))
            matching.append(collection);
    return matching;
}

QList<TranscriptCollection> TranscriptCollectionActions::availableCollections(
    const TranscriptSummary &transcript, const QList<TranscriptCollection> &collections)
{
    QList<TranscriptCollection> available;
    // Drops only the transcript's single `collection`; others it is in through its `collections`
    // list stay. With no `collection` set, nothing is dropped.
    for (const TranscriptCollection &collection : workspaceCollections(transcript, collections))
        if (!transcript.collection || collection.uuid != transcript.collection->uuid)
            available.append(collection);
    return available;
}

void TranscriptCollectionActions::addTo(QMenu &menu) const
{
    const QList<TranscriptCollection> listed = workspaceCollections(transcript, collections);
    // A disabled entry explains the empty menu; the loop below then adds nothing.
    if (listed.isEmpty()) {
        QAction *none = menu.addAction(
            localizedText(QStringLiteral("collections.none_available"), QStringLiteral("No Collections Available")));
        none->setEnabled(false);
    }
    const DynamicColor colour = palette::workspacePrimaryTextColor;
    for (const TranscriptCollection &collection : listed) {
        const bool held = std::any_of(transcript.collections.begin(), transcript.collections.end(),
                                      [&](const TranscriptCollection &own) { return own.uuid == collection.uuid; });
        // The checkmark takes the place of the collection's own icon, so a held collection stays
        // in the menu but shows no icon of its own.
        QAction *entry = menu.addAction(
            symbols::icon(held ? QStringLiteral("checkmark") : CollectionIcon::systemImageName(collection.icon), colour),
            mnemonicSafe(collection.displayName()));
        entry->setObjectName(QStringLiteral("collection:") + collection.uuid);
        entry->setProperty("held", held);
        // The callback and the collection are copied into the handler, so the menu may outlive
        // this object and the list. The handler does not look at `held`: choosing a checked entry
        // calls the callback too.
        const auto assign = onAssignCollection;
        QObject::connect(entry, &QAction::triggered, entry, [assign, collection] {
            if (assign)
                assign(collection);
        });
    }
}

} // namespace quendel
