#pragma once

#include "api/models/pendingspeakeredit.h"
#include "api/models/transcriptactionrequest.h"
#include "api/models/transcriptaiaction.h"
#include "api/models/transcriptratingrequest.h"
#include "api/models/transcriptcollection.h"
#include "api/models/transcriptdetail.h"
#include "api/models/transcriptsummary.h"
#include "api/models/transcripttranslationtype.h"
#include "api/models/translationresponse.h"
#include "api/models/transcriptutterance.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "transcripts/library/askcitation.h"
#include "transcripts/library/collectionsortingcontrolling.h"
#include "transcripts/library/libraryoperationguard.h"
#include "transcripts/library/servicejobpoller.h"
#include "transcripts/library/transcriptpermission.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace quendel {

class APIClient;
class WorkspaceStore;
struct FilteredTranscriptPage;

using PendingSpeakerEdits = QHash<QString, PendingSpeakerEdit>;

/// The one object behind the transcript library: the transcripts and collections of the selected
/// workspace, loaded by pages and polled, the library filter (a collection and/or favourites), the
/// search, and the selected transcript with its detail and audio. Main thread.
///
/// Every operation that waits for the service drops a result that comes too late (see
/// `LibraryOperationGuard`); a change signal fires only when its value really changed.
class TranscriptListViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<quendel::TranscriptSummary> transcripts READ transcripts NOTIFY transcriptsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(std::optional<QString> selectedTranscriptId READ selectedTranscriptId NOTIFY selectedTranscriptIdChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptSummary> selectedTranscriptSummary READ selectedTranscriptSummary
                   NOTIFY selectedTranscriptSummaryChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptDetail> selectedTranscriptDetail READ selectedTranscriptDetail
                   NOTIFY selectedTranscriptDetailChanged)
    Q_PROPERTY(std::optional<QUrl> selectedTranscriptAudioURL READ selectedTranscriptAudioURL
                   NOTIFY selectedTranscriptAudioURLChanged)
    Q_PROPERTY(std::optional<QUrl> selectedTranscriptLocalAudioURL READ selectedTranscriptLocalAudioURL
                   NOTIFY selectedTranscriptLocalAudioURLChanged)
    Q_PROPERTY(bool isTranscriptAudioAvailabilityLoading READ isTranscriptAudioAvailabilityLoading
                   NOTIFY isTranscriptAudioAvailabilityLoadingChanged)
    Q_PROPERTY(std::optional<bool> isSelectedTranscriptAudioAvailable READ isSelectedTranscriptAudioAvailable
                   NOTIFY isSelectedTranscriptAudioAvailableChanged)
    Q_PROPERTY(bool isSelectedTranscriptAudioDownloading READ isSelectedTranscriptAudioDownloading
                   NOTIFY isSelectedTranscriptAudioDownloadingChanged)
    Q_PROPERTY(std::optional<QString> selectedTranscriptAudioDownloadErrorMessage
                   READ selectedTranscriptAudioDownloadErrorMessage
                   NOTIFY selectedTranscriptAudioDownloadErrorMessageChanged)
    Q_PROPERTY(bool isDetailLoading READ isDetailLoading NOTIFY isDetailLoadingChanged)
    Q_PROPERTY(bool isSummaryLoading READ isSummaryLoading NOTIFY isSummaryLoadingChanged)
    Q_PROPERTY(bool isTranslationLoading READ isTranslationLoading NOTIFY isTranslationLoadingChanged)
    Q_PROPERTY(bool isActionLoading READ isActionLoading NOTIFY isActionLoadingChanged)
    Q_PROPERTY(std::optional<QString> summaryText READ summaryText NOTIFY summaryTextChanged)
    Q_PROPERTY(std::optional<QString> translationText READ translationText NOTIFY translationTextChanged)
    Q_PROPERTY(QList<quendel::TranscriptUtterance> translationUtterances READ translationUtterances
                   NOTIFY translationUtterancesChanged)
    Q_PROPERTY(quendel::PendingSpeakerEdits pendingSpeakerEdits READ pendingSpeakerEdits
                   NOTIFY pendingSpeakerEditsChanged)
    Q_PROPERTY(std::optional<QString> actionText READ actionText NOTIFY actionTextChanged)
    Q_PROPERTY(std::optional<QString> detailErrorMessage READ detailErrorMessage NOTIFY detailErrorMessageChanged)
    Q_PROPERTY(std::optional<QString> detailBannerMessage READ detailBannerMessage NOTIFY detailBannerMessageChanged)
    Q_PROPERTY(std::optional<qint64> totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(QList<quendel::TranscriptCollection> collections READ collections NOTIFY collectionsChanged)
    Q_PROPERTY(std::optional<QString> selectedCollectionUUID READ selectedCollectionUUID
                   NOTIFY selectedCollectionUUIDChanged)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly NOTIFY favouritesOnlyChanged)
    Q_PROPERTY(bool isCollectionsLoading READ isCollectionsLoading NOTIFY isCollectionsLoadingChanged)
    Q_PROPERTY(std::optional<QString> collectionsErrorMessage READ collectionsErrorMessage
                   NOTIFY collectionsErrorMessageChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QList<quendel::TranscriptSummary> searchResults READ searchResults NOTIFY searchResultsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(std::optional<QString> searchErrorMessage READ searchErrorMessage NOTIFY searchErrorMessageChanged)
    Q_PROPERTY(std::optional<qint64> allTranscriptsCount READ allTranscriptsCount NOTIFY allTranscriptsCountChanged)

public:
    /// Most matching rows collected for one page.
    static constexpr int filteredCollectionPageSize = 15;
    /// Most list requests made for one page.
    static constexpr int maxFilteredCollectionFetches = 50;
    /// The server search asks for this many results of page 1.
    static constexpr int searchResultsPerPage = 20;
    static constexpr std::chrono::milliseconds searchDebounce{250};
    static constexpr std::chrono::milliseconds detailBannerDuration{5000};

    /// `apiClient`, `workspaceStore` and `clock` must outlive the model. Polling waits `activeInterval`
    /// while the window is active, else `inactiveInterval`; polls and the banner wait on `clock`.
    /// `sorting`, when given, is reset with the model and refreshed before each poll. Sends nothing yet.
    TranscriptListViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore,
                            std::chrono::milliseconds activeInterval = std::chrono::seconds(10),
                            std::chrono::milliseconds inactiveInterval = std::chrono::seconds(60),
                            Clock &clock = Clock::system(),
                            std::unique_ptr<CollectionSortingControlling> sorting = nullptr, QObject *parent = nullptr);
    ~TranscriptListViewModel() override;

    // ---- Published state ----
    const QList<TranscriptSummary> &transcripts() const { return m_transcripts; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &selectedTranscriptId() const { return m_selectedTranscriptId; }
    const std::optional<TranscriptSummary> &selectedTranscriptSummary() const { return m_selectedTranscriptSummary; }
    const std::optional<TranscriptDetail> &selectedTranscriptDetail() const { return m_selectedTranscriptDetail; }
    const std::optional<QUrl> &selectedTranscriptAudioURL() const { return m_selectedTranscriptAudioURL; }
    const std::optional<QUrl> &selectedTranscriptLocalAudioURL() const { return m_selectedTranscriptLocalAudioURL; }
    bool isTranscriptAudioAvailabilityLoading() const { return m_isTranscriptAudioAvailabilityLoading; }
    std::optional<bool> isSelectedTranscriptAudioAvailable() const { return m_isSelectedTranscriptAudioAvailable; }
    bool isSelectedTranscriptAudioDownloading() const { return m_isSelectedTranscriptAudioDownloading; }
    const std::optional<QString> &selectedTranscriptAudioDownloadErrorMessage() const
    {
        return m_selectedTranscriptAudioDownloadErrorMessage;
    }
    bool isDetailLoading() const { return m_isDetailLoading; }
    bool isSummaryLoading() const { return m_isSummaryLoading; }
    bool isTranslationLoading() const { return m_isTranslationLoading; }
    bool isActionLoading() const { return m_isActionLoading; }
    const std::optional<QString> &summaryText() const { return m_summaryText; }
    const std::optional<QString> &translationText() const { return m_translationText; }
    const QList<TranscriptUtterance> &translationUtterances() const { return m_translationUtterances; }
    const PendingSpeakerEdits &pendingSpeakerEdits() const { return m_pendingSpeakerEdits; }
    const std::optional<QString> &actionText() const { return m_actionText; }
    const std::optional<QString> &detailErrorMessage() const { return m_detailErrorMessage; }
    const std::optional<QString> &detailBannerMessage() const { return m_detailBannerMessage; }
    std::optional<qint64> totalCount() const { return m_totalCount; }
    bool hasMore() const { return m_hasMore; }
    const QList<TranscriptCollection> &collections() const { return m_collections; }
    const std::optional<QString> &selectedCollectionUUID() const { return m_selectedCollectionUUID; }
    bool favouritesOnly() const { return m_favouritesOnly; }
    bool isCollectionsLoading() const { return m_isCollectionsLoading; }
    const std::optional<QString> &collectionsErrorMessage() const { return m_collectionsErrorMessage; }
    const QString &searchText() const { return m_searchText; }
    const QString &searchQuery() const { return m_searchQuery; }
    const QList<TranscriptSummary> &searchResults() const { return m_searchResults; }
    bool isSearching() const { return m_isSearching; }
    const std::optional<QString> &searchErrorMessage() const { return m_searchErrorMessage; }
    std::optional<qint64> allTranscriptsCount() const { return m_allTranscriptsCount; }

    // ---- Derived and internal state that guards and later features read ----
    /// The collection of `collections` whose uuid is `selectedCollectionUUID`; none when there is no
    /// such collection, so a filter on a vanished collection filters nothing.
    std::optional<TranscriptCollection> selectedCollection() const;
    /// A collection is selected or favourites only is on.
    bool isLibraryFilterActive() const;
    /// Whether `transcriptID` is the uuid of the selected row or of the loaded detail.
    bool isTranscriptSelected(const QString &transcriptID) const;
    /// Renewed on every change of the library filter and at a workspace reset.
    quint64 collectionSelectionID() const { return m_collectionSelectionID; }
    quint64 latestOperationID(LatestOperation operation) const { return m_latestIDs[size_t(operation)]; }
    std::chrono::milliseconds pollingInterval() const { return m_pollingInterval; }
    bool isWindowActive() const { return m_isWindowActive; }
    bool isPolling() const { return m_pollingTask.has_value(); }
    const std::optional<QString> &nextPageCursorId() const { return m_nextPageCursorId; }
    const std::optional<QString> &latestPollingCursorId() const { return m_latestPollingCursorId; }
    WorkspaceStore &workspaceStore() const { return m_workspaceStore; }
    APIClient &apiClient() const { return m_apiClient; }
    /// The clock its polls wait on, which the views of its transcripts share.
    Clock &clock() const { return m_clock; }
    /// The sorting side given at creation, or null.
    CollectionSortingControlling *sorting() const { return m_sorting.get(); }

    // ---- Collections, filter, workspace ----
    /// Loads the workspace's collections; a filter on a collection that is gone is dropped and the
    /// list reloaded before the load ends. Never throws.
    QCoro::Task<void> loadCollections();
    /// Restricts the list to `collection` (none: all transcripts) and/or starred transcripts, and
    /// returns once the new first page has loaded. Nothing happens when the filter stays the same.
    QCoro::Task<void> selectLibraryFilter(std::optional<TranscriptCollection> collection, bool favouritesOnly);
    /// Forgets everything of the previous workspace and stops its work; polling is not restarted.
    void resetForWorkspaceChange();
    /// Deselects the transcript, deleting its downloaded audio and stopping its work.
    void clearSelectedTranscript();
    /// Shows `message` in the reader's banner for 5 s (a newer banner replaces it).
    void showDetailBanner(const QString &message);
    /// Takes the banner away before its time.
    void dismissDetailBanner();

    // ---- Paging ----
    /// Loads the first page for the current filter. Ignored while a page loads. Never throws.
    QCoro::Task<void> loadTranscripts();
    /// Appends the next page. Ignored while a page loads or when there is none. Never throws.
    QCoro::Task<void> loadMore();
    /// The rows of `rows` that pass the current library filter, in their order.
    QList<TranscriptSummary> filterRowsForLibraryFilter(const QList<TranscriptSummary> &rows) const;
    /// How many matching rows one page tries to collect when `alreadyLoaded` rows are listed.
    int pageTarget(int alreadyLoaded) const;

    // ---- Polling ----
    /// Starts the polling loop unless it runs; the first poll comes one interval later.
    void startPolling();
    /// Records the window's activity: the loop follows the new interval, and becoming active polls at once.
    void setWindowActive(bool active);
    /// Asks for transcripts newer than the newest listed one (or reloads an empty list). Never throws.
    QCoro::Task<void> pollOnce();

    // ---- Search ----
    /// The search input: trimmed, searched locally at once under a library filter, else on the
    /// service once it has not changed for 250 ms.
    void setSearchText(const QString &text);
    void clearSearch();
    /// The loaded rows that match `query` (title, source or collection names, any letter case).
    QList<TranscriptSummary> localSearchMatches(const QString &query) const;
    /// Redoes the local search after the list changed.
    void refreshLocalSearchIfFiltered();
    /// Makes the entered query follow a new library filter.
    void rerunSearchForFilter();

    // ---- Selection, detail and audio ----
    /// Makes `summary` the reader's transcript: resets everything of the previous one (its
    /// downloaded audio file is deleted), checks the audio and loads the detail.
    void selectTranscript(const TranscriptSummary &summary, bool rebuildSummaryFromDetail = false);
    /// Selects the transcript a citation points to; its row is rebuilt from the detail.
    void selectSearchResult(const AskCitation &citation);
    /// Asks the audio host whether the transcript's audio exists.
    void checkAudioAvailability(const QString &transcriptID, const std::optional<QString> &fileID,
                                bool warnWhenFileIDMissing);
    /// Downloads the selected transcript's audio (or reuses the copy still on disk); true when
    /// `selectedTranscriptLocalAudioURL` names a ready file.
    QCoro::Task<bool> downloadSelectedTranscriptAudio();

    // ---- Edits (each checks the transcript's rights first; refusals and failures go to the banner) ----
    /// Renames on the service, then everywhere here. Throws a `RenameError` (refused, empty
    /// headline), the service's error, or a cancellation when the workspace changed meanwhile.
    QCoro::Task<void> renameTranscript(TranscriptSummary transcript, QString headline);
    QCoro::Task<void> archiveTranscript(TranscriptSummary transcript);
    /// Deletes; a transcript the service moved to its organization trash says so in the banner.
    QCoro::Task<void> deleteTranscript(TranscriptSummary transcript);
    /// Stars or unstars at once, and puts the old state back when the service refuses.
    QCoro::Task<void> toggleStar(TranscriptSummary transcript);
    /// Adds the transcript to `collection`, removes it when it is already there, or (none) replaces
    /// its collections. True when the service accepted and the change was applied; false at once
    /// while another change of the same transcript is under way.
    QCoro::Task<bool> assignCollection(TranscriptSummary transcript, std::optional<TranscriptCollection> collection);
    /// Transcripts whose collection change is under way.
    const QSet<QString> &updatingCollectionTranscripts() const { return m_updatingCollectionTranscripts; }

    // ---- Local updates of one transcript's copies (rows, search results, selection) ----
    void applyRenamedTitle(const QString &uuid, const QString &title);
    /// Under favourites only, rows that are no longer starred leave the lists.
    void applyStarredState(const QString &uuid, bool starred);
    QList<TranscriptCollection> currentCollections(const QString &uuid) const;
    void applyCollections(const QString &uuid, const QList<TranscriptCollection> &collections);
    /// Takes the transcript out of the lists (and the selection) and lowers `totalCount` by one.
    void removeTranscriptLocally(const QString &uuid);

    // ---- Rating ----
    /// Sends a like or dislike of one output of a transcript; true when the service took it in this
    /// workspace context. The right to rate is read from the selected transcript.
    QCoro::Task<bool> rateTranscript(QString transcriptUUID, QString contentType, TranscriptContentRating rating,
                                     std::optional<QString> feedback);

    // ---- Summary ----
    /// Asks for the transcript's summary, following its job when one is queued. Returns at once; the
    /// outcome arrives in `summaryText`, `isSummaryLoading`, the detail and the banner.
    void requestSummary(const QString &transcriptID);
    /// Polls the queued summary job of request `requestID`.
    void pollSummaryJob(const QString &jobID, quint64 requestID);

    // ---- Translation ----
    /// Asks for a translation into `language` (as formatted text, as utterances, or as the service
    /// chooses), following its job when one is queued. Returns at once.
    void translate(const QString &transcriptID, const QString &language, std::optional<TranscriptTranslationType> type);
    /// Forgets the translation and stops its request and job.
    void clearTranslation();
    void pollTranslationJob(const QString &jobID, quint64 requestID, std::optional<TranscriptTranslationType> type);

    // ---- AI outputs (one request and one result for all four) ----
    /// Asks for meeting notes, a follow-up, an outline or action items. Returns at once.
    void runAIAction(const QString &transcriptID, TranscriptAIAction action);
    /// Forgets the output and stops its request and job.
    void clearAIActionResult();
    void pollAIActionJob(const QString &jobID, quint64 requestID, TranscriptAIAction action);

    // ---- Speaker rename ----
    /// The change of the transcript's speakers that was sent but is not confirmed yet, if any.
    std::optional<SpeakerEdit> pendingSpeakerEdit(const QString &transcriptUUID) const;
    /// Sends the change (or, when the same change is pending, follows its job again), waits up to
    /// 60 s for the service to apply it, then reloads the detail (and the shown translation, as
    /// utterances) and applies it. Throws the cancellation error when the selection or workspace
    /// changed, else an `APIError`; status 202 means the change may still be pending.
    QCoro::Task<void> saveSpeakerRename(QString transcriptUUID, SpeakerEdit edit,
                                        std::optional<QString> translationLanguage);
    /// Transcripts whose speaker change is being saved.
    const QSet<QString> &speakerSaves() const { return m_speakerSaves; }
    static constexpr double speakerRenameTimeLimitSeconds = 60;

    /// Longest time a summary, translation or AI-output job is polled.
    static constexpr double jobTimeLimitSeconds = 600;

Q_SIGNALS:
    void transcriptsChanged();
    void isLoadingChanged();
    void isLoadingMoreChanged();
    void errorMessageChanged();
    void selectedTranscriptIdChanged();
    void selectedTranscriptSummaryChanged();
    void selectedTranscriptDetailChanged();
    void selectedTranscriptAudioURLChanged();
    void selectedTranscriptLocalAudioURLChanged();
    void isTranscriptAudioAvailabilityLoadingChanged();
    void isSelectedTranscriptAudioAvailableChanged();
    void isSelectedTranscriptAudioDownloadingChanged();
    void selectedTranscriptAudioDownloadErrorMessageChanged();
    void isDetailLoadingChanged();
    void isSummaryLoadingChanged();
    void isTranslationLoadingChanged();
    void isActionLoadingChanged();
    void summaryTextChanged();
    void translationTextChanged();
    void translationUtterancesChanged();
    void pendingSpeakerEditsChanged();
    void actionTextChanged();
    void detailErrorMessageChanged();
    void detailBannerMessageChanged();
    void totalCountChanged();
    void hasMoreChanged();
    void collectionsChanged();
    void selectedCollectionUUIDChanged();
    void favouritesOnlyChanged();
    void isCollectionsLoadingChanged();
    void collectionsErrorMessageChanged();
    void searchTextChanged();
    void searchQueryChanged();
    void searchResultsChanged();
    void isSearchingChanged();
    void searchErrorMessageChanged();
    void allTranscriptsCountChanged();

private:
    using Self = TranscriptListViewModel;

    /// The cancellation token of one running task; none when no task is stored.
    using TaskSlot = std::optional<CancellationToken>;

    /// Sets `field` and emits `changed` only when the value differs.
    template <typename T, typename V>
    void update(T &field, V &&value, void (Self::*changed)())
    {
        if (field == value)
            return;
        field = std::forward<V>(value);
        Q_EMIT(this->*changed)();
    }

    static void cancel(const TaskSlot &task);
    /// Cancels the slot's previous task and gives the new one a fresh token.
    static CancellationToken restart(TaskSlot &task);
    quint64 renewLatestOperationID(LatestOperation operation);
    void cancelSelectionTasks();

    void handleCollectionsDidChange(const QVariantMap &userInfo);
    QCoro::Task<void> reloadAfterCollectionsChange();
    QCoro::Task<void> clearBannerLater(CancellationToken token);

    QCoro::Task<FilteredTranscriptPage> fetchFilteredPage(std::optional<QString> cursor, int alreadyLoaded);
    void showListFailure(const QString &logPrefix, const std::exception_ptr &failure);
    /// Ends a page load: clears its flag unless the workspace changed, and loads the first page of
    /// a filter chosen meanwhile.
    void finishLoad(const LibraryOperationGuard &guard, bool &loadingFlag, void (Self::*loadingChanged)());
    bool computeHasMore(bool pageHasMore) const;
    /// Renews the library filter token and forgets the next-page cursor, which belongs to the
    /// previous filter's list.
    void startNewLibraryFilter();

    QCoro::Task<void> pollingLoop(std::chrono::milliseconds interval, CancellationToken token);

    void handleSearchTextChange(const QString &text);
    void handleDebouncedSearchText();
    void startServerSearch(const QString &query);
    QCoro::Task<void> performSearch(QString query, CancellationToken token);
    void applyLocalSearch(const QString &query);

    QCoro::Task<void> loadTranscriptDetail(TranscriptSummary summary, bool rebuildSummaryFromDetail,
                                           CancellationToken token);
    QCoro::Task<void> runAudioAvailabilityCheck(QString transcriptID, QString fileID, QUrl address,
                                                CancellationToken token);
    void resetSelectedTranscriptAudio();
    /// Archives or deletes on the service, then here.
    QCoro::Task<void> removeThroughAction(QString uuid, TranscriptAction action);

    /// Whether the selected transcript (its detail when loaded, else its row) grants `permission`;
    /// with nothing selected everything is granted.
    bool selectionGrants(TranscriptPermission permission) const;
    /// Ends a request: clears `flag` while `token` is live and `requestID` is the newest of `operation`.
    void settle(LatestOperation operation, quint64 requestID, const CancellationToken &token, bool &flag,
                void (Self::*changed)());
    struct StartedRequest {
        CancellationToken token;
        quint64 id;
    };
    /// Starts a request of a generated output: stops the previous request and job, renews the latest
    /// id and raises the loading flag.
    StartedRequest startOutputRequest(TaskSlot &task, TaskSlot &jobTask, LatestOperation operation, bool &loading,
                                      void (Self::*loadingChanged)());
    /// Ends a job's polling: a failure shows `failureText`; then the request settles. Nothing for a
    /// dropped poll.
    void finishJob(JobPollEnd end, const LibraryOperationGuard &guard, LatestOperation operation, quint64 requestID,
                   const CancellationToken &token, const QString &failureText, bool &loading,
                   void (Self::*loadingChanged)());
    QCoro::Task<void> runSummaryRequest(QString transcriptID, quint64 requestID, CancellationToken token);
    QCoro::Task<void> runSummaryJob(QString jobID, quint64 requestID, CancellationToken token);
    QCoro::Task<void> runTranslationRequest(QString transcriptID, QString language,
                                            std::optional<TranscriptTranslationType> type, quint64 requestID,
                                            CancellationToken token);
    QCoro::Task<void> runTranslationJob(QString jobID, quint64 requestID, std::optional<TranscriptTranslationType> type,
                                        CancellationToken token);
    /// Stores an answer that carries a translation; false when it carries none.
    bool acceptTranslation(const TranslationResponse &answer, std::optional<TranscriptTranslationType> type);
    /// Steps of a speaker change after its checks; every error is mapped by `saveSpeakerRename`.
    QCoro::Task<void> confirmSpeakerRename(LibraryOperationGuard guard, QString uuid, SpeakerEdit edit,
                                           std::optional<QString> translationLanguage);
    /// Throws the cancellation error unless the workspace, the detail load and the selected detail
    /// are still those the save started with.
    void ensureSpeakerSaveCurrent(const LibraryOperationGuard &guard, const QString &uuid) const;
    void applySpeakerRenameResult(const TranscriptDetail &detail, const std::optional<TranslationResponse> &translation);
    void removePendingSpeakerEdit(const QString &uuid);
    QCoro::Task<void> runAIActionRequest(QString transcriptID, TranscriptAIAction action, quint64 requestID,
                                         CancellationToken token);
    QCoro::Task<void> runAIActionJob(QString jobID, quint64 requestID, TranscriptAIAction action,
                                     CancellationToken token);
    /// Forgets the audio address, its availability and the download state (not the local copy).
    void resetAudioState();
    /// Forgets the reader's error and the summary, translation and AI-output state.
    void resetReaderContent();
    /// Deletes the downloaded file and clears `selectedTranscriptLocalAudioURL`.
    void dropLocalAudio();

    // Published state (see the getters).
    QList<TranscriptSummary> m_transcripts;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_selectedTranscriptId;
    std::optional<TranscriptSummary> m_selectedTranscriptSummary;
    std::optional<TranscriptDetail> m_selectedTranscriptDetail;
    std::optional<QUrl> m_selectedTranscriptAudioURL;
    std::optional<QUrl> m_selectedTranscriptLocalAudioURL;
    bool m_isTranscriptAudioAvailabilityLoading = false;
    std::optional<bool> m_isSelectedTranscriptAudioAvailable;
    bool m_isSelectedTranscriptAudioDownloading = false;
    std::optional<QString> m_selectedTranscriptAudioDownloadErrorMessage;
    bool m_isDetailLoading = false;
    bool m_isSummaryLoading = false;
    bool m_isTranslationLoading = false;
    bool m_isActionLoading = false;
    std::optional<QString> m_summaryText;
    std::optional<QString> m_translationText;
    QList<TranscriptUtterance> m_translationUtterances;
    PendingSpeakerEdits m_pendingSpeakerEdits;
    std::optional<QString> m_actionText;
    std::optional<QString> m_detailErrorMessage;
    std::optional<QString> m_detailBannerMessage;
    std::optional<qint64> m_totalCount;
    bool m_hasMore = false;
    QList<TranscriptCollection> m_collections;
    std::optional<QString> m_selectedCollectionUUID;
    bool m_favouritesOnly = false;
    bool m_isCollectionsLoading = false;
    std::optional<QString> m_collectionsErrorMessage;
    QString m_searchText;
    QString m_searchQuery;
    QList<TranscriptSummary> m_searchResults;
    bool m_isSearching = false;
    std::optional<QString> m_searchErrorMessage;
    std::optional<qint64> m_allTranscriptsCount;

    // Services.
    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    Clock &m_clock;
    std::unique_ptr<CollectionSortingControlling> m_sorting;

    // Paging and polling.
    quint64 m_collectionSelectionID = 0;
    const std::chrono::milliseconds m_activeInterval;
    const std::chrono::milliseconds m_inactiveInterval;
    std::chrono::milliseconds m_pollingInterval;
    bool m_isWindowActive = true;
    std::optional<QString> m_nextPageCursorId;
    std::optional<QString> m_latestPollingCursorId;

    QSet<QString> m_updatingCollectionTranscripts;
    QSet<QString> m_speakerSaves;

    // Search pipeline: the last trimmed text and the debounce.
    QString m_lastTrimmedSearchText;
    QString m_pendingDebouncedText;
    QTimer m_searchDebounce;

    // Tasks, each with its own token, and the latest-request ids.
    TaskSlot m_pollingTask;
    TaskSlot m_searchTask;
    TaskSlot m_detailTask;
    TaskSlot m_summaryTask;
    TaskSlot m_summaryJobTask;
    TaskSlot m_translationTask;
    TaskSlot m_translationJobTask;
    TaskSlot m_actionTask;
    TaskSlot m_actionJobTask;
    TaskSlot m_audioAvailabilityTask;
    TaskSlot m_detailBannerTask;
    /// Cancels, once the model goes, the download and the short tasks that no slot above holds
    /// and nothing else cancels.
    ScopedCancellation m_lifetime;
    std::array<quint64, latestOperationCount> m_latestIDs{};
    quint64 m_nextID = 0;
    QMetaObject::Connection m_collectionChanges;
};

} // namespace quendel
