/*
 * Keeps the library's collections, filter, selection and banner in step while answers from the
 * service arrive late. Each coroutine creates a guard before it waits and asks it again
 * afterwards, so a late result is dropped instead of being written over newer state. Work is
 * outdated in two ways: by cancelling the token in its task slot, or by renewing an id drawn from
 * one shared counter. A filter change renews the filter id, empties the list, then loads the list
 * and redoes the search. Fields change through `update`, or by hand where several must change
 * before the first signal goes out.
 */
#include "transcripts/library/transcriptlistviewmodel.h"

#include "api/apiclient.h"
#include "api/endpoints/collectionendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/notificationhub.h"
#include "session/workspacestore.h"
#include "transcripts/library/collectionschangenotice.h"
#include "transcripts/library/libraryutilities.h"

#include <utility>

namespace quendel {

TranscriptListViewModel::TranscriptListViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore,
                                                 std::chrono::milliseconds activeInterval,
                                                 std::chrono::milliseconds inactiveInterval, Clock &clock,
                                                 std::unique_ptr<CollectionSortingControlling> sorting,
                                                 QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_workspaceStore(workspaceStore)
    , m_clock(clock)
    , m_sorting(std::move(sorting))
    , m_activeInterval(activeInterval)
    , m_inactiveInterval(inactiveInterval)
    , m_pollingInterval(activeInterval)
{
    // One counter feeds the filter id and the operation ids, so no two are equal: the filter
    // starts with 1 and the operations take 2, 3 and so on. Later renewals go on from there, so an
    // old id never becomes current again.
    m_collectionSelectionID = ++m_nextID;
    for (quint64 &id : m_latestIDs)
        id = ++m_nextID;

    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(searchDebounce);
    connect(&m_searchDebounce, &QTimer::timeout, this, &Self::handleDebouncedSearchText);

    // The hub sends notices of every name through one signal, so the name is checked here. The
    // connection is kept for the destructor.
    m_collectionChanges = connect(&NotificationHub::instance(), &NotificationHub::notified, this,
                                  [this](const QString &name, const QVariantMap &userInfo) {
                                      if (name == Notifications::collectionsDidChange)
                                          handleCollectionsDidChange(userInfo);
                                  });
}

TranscriptListViewModel::~TranscriptListViewModel()
{
    // Qt would break this connection only in the QObject destructor, when the members the handler
    // uses are already gone.
    disconnect(m_collectionChanges);
    for (const TaskSlot *task : {&m_pollingTask, &m_searchTask, &m_detailTask, &m_summaryTask, &m_summaryJobTask,
                                 &m_translationTask, &m_translationJobTask, &m_actionTask, &m_actionJobTask,
                                 &m_audioAvailabilityTask, &m_detailBannerTask})
        cancel(*task);
}

// ---- Tasks and tokens ----

void TranscriptListViewModel::cancel(const TaskSlot &task)
{
    // An empty slot is fine. The slot keeps its cancelled token, so a caller that needs it empty
    // must also reset it.
    if (task)
        task->cancel();
}

CancellationToken TranscriptListViewModel::restart(TaskSlot &task)
{
    // The old token must be cancelled before it is overwritten, as the slot is the only way to
    // reach it from here.
    cancel(task);
    task = CancellationToken();
    return *task;
}

quint64 TranscriptListViewModel::renewLatestOperationID(LatestOperation operation)
{
    // Stops nothing by itself: a request that still holds the previous id merely no longer counts
    // as the latest one.
    m_latestIDs[size_t(operation)] = ++m_nextID;
    return m_latestIDs[size_t(operation)];
}

// Covers only work tied to the selected transcript; polling, search and the banner's wait go on.
void TranscriptListViewModel::cancelSelectionTasks()
{
    for (const TaskSlot *task : {&m_detailTask, &m_summaryTask, &m_summaryJobTask, &m_translationTask,
                                 &m_translationJobTask, &m_actionTask, &m_actionJobTask, &m_audioAvailabilityTask})
        cancel(*task);
}

// ---- Derived state ----

std::optional<TranscriptCollection> TranscriptListViewModel::selectedCollection() const
{
    if (!m_selectedCollectionUUID)
        return std::nullopt;
    // The uuid can be set while no loaded collection has it, for example before the collections
    // have arrived. The result is then empty although a uuid is selected.
    for (const TranscriptCollection &collection : m_collections)
        if (collection.uuid == *m_selectedCollectionUUID)
            return collection;
    return std::nullopt;
}

bool TranscriptListViewModel::isLibraryFilterActive() const
{
    // Asks for the found collection, not just the uuid: a uuid missing from `m_collections` with
    // favourites off counts as no filter.
    return m_favouritesOnly || selectedCollection().has_value();
}

bool TranscriptListViewModel::isTranscriptSelected(const QString &transcriptID) const
{
    // Either copy is enough, as the row can be selected while its detail is still loading.
    return (m_selectedTranscriptSummary && m_selectedTranscriptSummary->uuid == transcriptID) ||
           (m_selectedTranscriptDetail && m_selectedTranscriptDetail->uuid == transcriptID);
}

// ---- Collections ----

QCoro::Task<void> TranscriptListViewModel::loadCollections()
{
    // The flag also serves as the lock: a second call returns at once and does not wait for the
    // running load.
    if (m_isCollectionsLoading)
        co_return;
    LibraryOperationGuard guard(*this, m_lifetime.token());
    guard.watchingContext();
    update(m_isCollectionsLoading, true, &Self::isCollectionsLoadingChanged);
    update(m_collectionsErrorMessage, std::nullopt, &Self::collectionsErrorMessageChanged);
    std::optional<CollectionsResponse> response;
    try {
        auto fetching = fetchCollections(m_apiClient, m_lifetime.token());
        response = co_await std::move(fetching);
    } catch (const std::exception &error) {
        // Once the guard is no longer live, the coroutine leaves without touching a member, not
        // even the loading flag.
        if (!guard.isLive())
            co_return;
        // An error from an earlier context, or a cancellation, is not shown to the user. The flag
        // below still goes down, or every later load would be ignored.
        if (guard.contextHolds() && !isCancellation(error)) {
            const QString text = errorText(error);
            update(m_collectionsErrorMessage, text, &Self::collectionsErrorMessageChanged);
            log(QStringLiteral("Failed to load collections: ") + text, AppLogLevel::Error,
                QStringLiteral("collections"));
        }
        update(m_isCollectionsLoading, false, &Self::isCollectionsLoadingChanged);
        co_return;
    }
    if (!guard.isLive())
        co_return;
    if (guard.contextHolds()) {
        // Must come before the check below, because `selectedCollection()` searches the new list.
        update(m_collections, response->collections, &Self::collectionsChanged);
        update(m_allTranscriptsCount, response->totalTranscriptsCount, &Self::allTranscriptsCountChanged);
        if (m_selectedCollectionUUID && !selectedCollection()) {
            // The filter's collection is gone: show the list without it before the load ends. Its
            // pages end here, so that neither a running load nor the next page mixes the two lists.
            m_selectedCollectionUUID.reset();
            startNewLibraryFilter();
            // Keeps the old value so that the signal can wait until the uuid, the cursor and this
            // flag are all changed.
            const bool hadMore = std::exchange(m_hasMore, false);
            Q_EMIT selectedCollectionUUIDChanged();
            if (hadMore)
                Q_EMIT hasMoreChanged();
            auto reloading = loadTranscripts();
            co_await std::move(reloading);
            if (!guard.isLive())
                co_return;
        }
    }
    // Stays raised during the list reload above, so calls to `loadCollections` made in that time
    // return at once.
    update(m_isCollectionsLoading, false, &Self::isCollectionsLoadingChanged);
}

void TranscriptListViewModel::handleCollectionsDidChange(const QVariantMap &userInfo)
{
    // A notice this model sent itself needs no reload.
    if (collectionsChangeSender(userInfo) == this)
        return;
    reloadAfterCollectionsChange();
}

QCoro::Task<void> TranscriptListViewModel::reloadAfterCollectionsChange()
{
    // Collections come first, so that a filter on a vanished collection is dropped before the list
    // is asked for. In that case `loadTranscripts` is called twice, once inside `loadCollections`
    // and once here.
    LibraryOperationGuard guard(*this, m_lifetime.token());
    auto collectionsLoad = loadCollections();
    co_await std::move(collectionsLoad);
    if (!guard.isLive())
        co_return;
    auto transcriptsLoad = loadTranscripts();
    co_await std::move(transcriptsLoad);
}

// ---- Library filter and workspace ----

QCoro::Task<void> TranscriptListViewModel::selectLibraryFilter(std::optional<TranscriptCollection> collection,
                                                               bool favouritesOnly)
{
    // Only the uuid is compared and stored, so choosing the same collection with, say, a new name
    // changes nothing. Going from collection A to A with favourites sends `favouritesOnlyChanged`
    // but not `selectedCollectionUUIDChanged`.
    const std::optional<QString> uuid = collection ? std::optional<QString>(collection->uuid) : std::nullopt;
    if (uuid == m_selectedCollectionUUID && favouritesOnly == m_favouritesOnly)
        co_return;
    // The whole new filter is in place before anyone hears of it: an observer reacting to one change
    // (the panel pages on when its paging row shows) must never meet the new filter together with
    // the previous filter's rows, cursor or "more to load", or it continues the wrong list.
    const bool collectionChanged = uuid != m_selectedCollectionUUID;
    const bool favouritesChanged = favouritesOnly != m_favouritesOnly;
    m_selectedCollectionUUID = uuid;
    m_favouritesOnly = favouritesOnly;
    startNewLibraryFilter();
    // The rows are cleared without a signal here; this remembers whether one is due below.
    const bool hadRows = !m_transcripts.isEmpty();
    m_transcripts.clear();
    const bool hadMore = std::exchange(m_hasMore, false);
    if (collectionChanged)
        Q_EMIT selectedCollectionUUIDChanged();
    if (favouritesChanged)
        Q_EMIT favouritesOnlyChanged();
    if (hadRows)
        Q_EMIT transcriptsChanged();
    if (hadMore)
        Q_EMIT hasMoreChanged();
    clearSelectedTranscript();

    LibraryOperationGuard guard(*this, m_lifetime.token());
    auto loading = loadTranscripts();
    co_await std::move(loading);
    if (!guard.isLive())
        co_return;
    // Runs after the load because a search under a filter looks through the loaded rows, which
    // were just emptied.
    rerunSearchForFilter();
}

void TranscriptListViewModel::startNewLibraryFilter()
{
    // Page loads begun under the previous id can now be told apart from those of the new filter.
    m_collectionSelectionID = ++m_nextID;
    m_nextPageCursorId.reset();
}

void TranscriptListViewModel::resetForWorkspaceChange()
{
    if (m_sorting)
        m_sorting->reset();
    // Ids and tokens go first, since the updates below send signals and observers must not meet
    // work of the old workspace that still counts as current.
    startNewLibraryFilter();
    cancel(m_pollingTask);
    // The slot is emptied as well, because `isPolling()` only looks at whether it holds a token.
    m_pollingTask.reset();
    cancel(m_searchTask);
    cancelSelectionTasks();
    clearSelectedTranscript();

    update(m_transcripts, QList<TranscriptSummary>(), &Self::transcriptsChanged);
    update(m_collections, QList<TranscriptCollection>(), &Self::collectionsChanged);
    update(m_allTranscriptsCount, std::nullopt, &Self::allTranscriptsCountChanged);
    setSearchText(QString());
    // Follows the setter, so that a wait started by the text change is stopped too and no search
    // fires after the reset.
    m_searchDebounce.stop();
    update(m_searchQuery, QString(), &Self::searchQueryChanged);
    update(m_searchResults, QList<TranscriptSummary>(), &Self::searchResultsChanged);
    update(m_errorMessage, std::nullopt, &Self::errorMessageChanged);
    update(m_collectionsErrorMessage, std::nullopt, &Self::collectionsErrorMessageChanged);
    update(m_searchErrorMessage, std::nullopt, &Self::searchErrorMessageChanged);
    update(m_selectedCollectionUUID, std::nullopt, &Self::selectedCollectionUUIDChanged);
    update(m_favouritesOnly, false, &Self::favouritesOnlyChanged);
    update(m_totalCount, std::nullopt, &Self::totalCountChanged);
    update(m_hasMore, false, &Self::hasMoreChanged);
    m_latestPollingCursorId.reset();
    // The flags are lowered by hand because loads that were dropped may not do it, and a raised
    // flag makes the next load return at once.
    update(m_isLoading, false, &Self::isLoadingChanged);
    update(m_isLoadingMore, false, &Self::isLoadingMoreChanged);
    update(m_isCollectionsLoading, false, &Self::isCollectionsLoadingChanged);
    update(m_isSearching, false, &Self::isSearchingChanged);
}

void TranscriptListViewModel::clearSelectedTranscript()
{
    // The file goes first, while the field still holds its address.
    dropLocalAudio();
    update(m_selectedTranscriptId, std::nullopt, &Self::selectedTranscriptIdChanged);
    update(m_selectedTranscriptSummary, std::nullopt, &Self::selectedTranscriptSummaryChanged);
    update(m_selectedTranscriptDetail, std::nullopt, &Self::selectedTranscriptDetailChanged);
    resetAudioState();
    update(m_isDetailLoading, false, &Self::isDetailLoadingChanged);
    resetReaderContent();
    cancelSelectionTasks();
    renewLatestOperationID(LatestOperation::Action);
    renewLatestOperationID(LatestOperation::AudioAvailability);
    // The audio download sits in no task slot, so `cancelSelectionTasks` does not reach it; the
    // new id is what marks it as outdated.
    renewLatestOperationID(LatestOperation::AudioDownload);
}

// Changes state only and cancels nothing, so the caller must also stop the requests that could
// fill these fields again.
void TranscriptListViewModel::resetReaderContent()
{
    update(m_detailErrorMessage, std::nullopt, &Self::detailErrorMessageChanged);
    update(m_isSummaryLoading, false, &Self::isSummaryLoadingChanged);
    update(m_isTranslationLoading, false, &Self::isTranslationLoadingChanged);
    update(m_isActionLoading, false, &Self::isActionLoadingChanged);
    update(m_summaryText, std::nullopt, &Self::summaryTextChanged);
    update(m_translationText, std::nullopt, &Self::translationTextChanged);
    update(m_translationUtterances, QList<TranscriptUtterance>(), &Self::translationUtterancesChanged);
    update(m_actionText, std::nullopt, &Self::actionTextChanged);
}

void TranscriptListViewModel::dropLocalAudio()
{
    removeLocalTranscriptAudioFile(m_selectedTranscriptLocalAudioURL);
    update(m_selectedTranscriptLocalAudioURL, std::nullopt, &Self::selectedTranscriptLocalAudioURLChanged);
}

// ---- Detail banner ----

void TranscriptListViewModel::showDetailBanner(const QString &message)
{
    // Cancels the previous banner's wait, which would otherwise cut this one short: with one
    // banner at 0 s and another at 3 s, the second stays until 8 s, not 5 s. Repeating the same
    // text sends no signal but starts the 5 s again.
    const CancellationToken token = restart(m_detailBannerTask);
    update(m_detailBannerMessage, message, &Self::detailBannerMessageChanged);
    clearBannerLater(token);
}

void TranscriptListViewModel::dismissDetailBanner()
{
    cancel(m_detailBannerTask);
    // Cancelling has to come before this, since an emptied slot can no longer reach the running
    // wait.
    m_detailBannerTask.reset();
    update(m_detailBannerMessage, std::nullopt, &Self::detailBannerMessageChanged);
}

// Takes the token by value, because the coroutine outlives the local variable of
// `showDetailBanner` that it was given.
QCoro::Task<void> TranscriptListViewModel::clearBannerLater(CancellationToken token)
{
    LibraryOperationGuard guard(*this, token);
    try {
        auto sleeping = m_clock.sleep(detailBannerDuration, token);
        co_await std::move(sleeping);
    } catch (const std::exception &) {
        co_return; // a newer banner replaced this one
    }
    // Catches a wait that ended normally although its banner was replaced or dismissed, or the
    // model went away, in the meantime.
    if (!guard.isLive())
        co_return;
    update(m_detailBannerMessage, std::nullopt, &Self::detailBannerMessageChanged);
}

} // namespace quendel
