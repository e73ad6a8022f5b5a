// Filing a transcript in a collection: one change per transcript at a time, then the collections
// are reloaded and every collection view is told.

#include "transcripts/library/transcriptlistviewmodel.h"

#include "api/endpoints/collectionendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/library/collectionschangenotice.h"
#include "transcripts/library/libraryutilities.h"

namespace quendel {

namespace {

/// A transcript may only be filed in a collection of its own workspace (letter case aside); an
/// unknown workspace on either side does not refuse.
bool sameWorkspace(const TranscriptSummary &transcript, const std::optional<TranscriptCollection> &collection)
{
    if (!collection || !transcript.access || !transcript.access->workspaceUUID || !collection->workspaceUUID)
        return true;
    return transcript.access->workspaceUUID->compare(*collection->workspaceUUID, Qt::CaseInsensitive) == 0;
}

} // namespace

QCoro::Task<bool> TranscriptListViewModel::assignCollection(TranscriptSummary transcript,
                                                            std::optional<TranscriptCollection> collection)
{
    if (!grantsPermission(transcript.access, &TranscriptEffectivePermissions::move)) {
        showDetailBanner(localizedText(QStringLiteral("workspace.permission.move_denied"),
                                       QStringLiteral("Your workspace role cannot move this transcript.")));
        co_return false;
    }
    if (!sameWorkspace(transcript, collection)) {
        showDetailBanner(localizedText(QStringLiteral("workspace.collection.cross_owner_move_denied"),
                                       QStringLiteral("Choose a collection owned by the same workspace as this transcript.")));
        co_return false;
    }
    const QString uuid = transcript.uuid;
    LibraryOperationGuard guard(*this, m_lifetime.token());
    guard.watchingContext();
    if (m_updatingCollectionTranscripts.contains(uuid))
        co_return false;
    m_updatingCollectionTranscripts.insert(uuid);

    const std::optional<QString> collectionUUID = collection ? std::optional(collection->uuid) : std::nullopt;
    QString operation = QStringLiteral("replace");
    if (collection) {
        bool held = false;
        for (const TranscriptCollection &current : currentCollections(uuid))
            held = held || current.uuid == collection->uuid;
        operation = held ? QStringLiteral("remove") : QStringLiteral("add");
    }
    std::optional<TranscriptCollectionAssignmentResponse> response;
    std::exception_ptr failure;
    try {
        auto sending = updateTranscriptCollection(m_apiClient, uuid, collectionUUID, operation, m_lifetime.token());
        response = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.isModelAlive())
        co_return false;
    if (!guard.holds() || (failure && isCancellation(failure))) {
        m_updatingCollectionTranscripts.remove(uuid);
        co_return false;
    }
    if (failure) {
        const QString text = errorText(failure);
        log(QStringLiteral("Failed to assign transcript ") + uuid + QStringLiteral(" to collection ")
                + collectionUUID.value_or(QStringLiteral("none")) + QStringLiteral(": ") + text,
            AppLogLevel::Error, QStringLiteral("collections"));
        showDetailBanner(text);
        m_updatingCollectionTranscripts.remove(uuid);
        co_return false;
    }

    const QList<TranscriptCollection> &newCollections = response->collections;
    const std::optional<TranscriptCollection> filter = selectedCollection();
    if (!filter || transcriptBelongsToCollection(newCollections, *filter))
        applyCollections(uuid, newCollections);
    else
        removeTranscriptLocally(uuid);
    auto reloading = loadCollections();
    co_await std::move(reloading);
    if (!guard.isModelAlive())
        co_return false;
    postCollectionsDidChange(this);
    m_updatingCollectionTranscripts.remove(uuid);
    co_return true;
}

QList<TranscriptCollection> TranscriptListViewModel::currentCollections(const QString &uuid) const
{
    if (m_selectedTranscriptDetail && m_selectedTranscriptDetail->uuid == uuid)
        return m_selectedTranscriptDetail->collections;
    if (m_selectedTranscriptSummary && m_selectedTranscriptSummary->uuid == uuid)
        return m_selectedTranscriptSummary->collections;
    for (const QList<TranscriptSummary> *rows : {&m_transcripts, &m_searchResults})
        for (const TranscriptSummary &row : *rows)
            if (row.uuid == uuid)
                return row.collections;
    return {};
}

void TranscriptListViewModel::applyCollections(const QString &uuid, const QList<TranscriptCollection> &collections)
{
    const auto refile = [&](QList<TranscriptSummary> &rows, void (Self::*changed)()) {
        bool any = false;
        for (TranscriptSummary &row : rows) {
            if (row.uuid == uuid) {
                row = row.replacingCollections(collections);
                any = true;
            }
        }
        if (any)
            Q_EMIT(this->*changed)();
    };
    refile(m_transcripts, &Self::transcriptsChanged);
    refile(m_searchResults, &Self::searchResultsChanged);
    if (m_selectedTranscriptSummary && m_selectedTranscriptSummary->uuid == uuid)
        update(m_selectedTranscriptSummary, m_selectedTranscriptSummary->replacingCollections(collections),
               &Self::selectedTranscriptSummaryChanged);
    if (m_selectedTranscriptDetail && m_selectedTranscriptDetail->uuid == uuid)
        update(m_selectedTranscriptDetail, m_selectedTranscriptDetail->replacingCollections(collections),
               &Self::selectedTranscriptDetailChanged);
    refreshLocalSearchIfFiltered();
}

} // namespace quendel
