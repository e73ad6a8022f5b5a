#pragma once

#include "core/cancellationtoken.h"
#include "window/accountviewstate.h"
#include "window/passagebookmarks.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace quendel {

class APIClient;
class AccessTokenProviding;
class AccountViewModel;
class AskSourceOpener;
class CalendarToolbarModel;
class ChangeObserverChain;
class Clock;
class CollectionSortingController;
class CollectionsViewModel;
class DisplayedTranscriptContent;
class PassageBookmarkController;
class PassageQuestion;
class TranscriptAudioPlayerViewModel;
class TranscriptChatViewModel;
class TranscriptFind;
class TranscriptListViewModel;
class TranscriptReaderState;
class TranscriptToastPresenter;
class TranscriptViewSwitcher;
class WorkspaceLibraryPresentation;
class WorkspaceShellState;
class WorkspaceStore;
struct ServiceHosts;
struct TranscriptSummary;

/// The signed-in window's operations, apart from any widget: holds the window state and the six
/// view models it creates once over the session's services, brings the data up to date when the
/// window first shows, and reacts to the changes the window watches.
class AccountViewController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWindowActive READ isWindowActive WRITE setWindowActive NOTIFY isWindowActiveChanged)
public:
    /// The services must outlive the controller. Creating it sends nothing.
    AccountViewController(AccessTokenProviding &tokens, APIClient &apiClient, WorkspaceStore &workspaceStore,
                          const ServiceHosts &hosts, Clock &clock, QObject *parent = nullptr);
    ~AccountViewController() override;

    AccountViewState &state() { return *m_state; }
    AccountViewModel &accountModel() { return *m_accountModel; }
    CalendarToolbarModel &calendarToolbarModel() { return *m_calendarToolbarModel; }
    /// The clock the window's models and timelines run on.
    Clock &clock() { return m_clock; }
    TranscriptListViewModel &transcriptsModel() { return *m_transcriptsModel; }
    CollectionsViewModel &collectionsModel() { return *m_collectionsModel; }
    /// The library's sorting controller, owned by the transcript list model.
    CollectionSortingController &sortingController() { return *m_sortingController; }
    TranscriptChatViewModel &chatModel() { return *m_chatModel; }
    TranscriptAudioPlayerViewModel &audioPlayerModel() { return *m_audioPlayerModel; }
    WorkspaceLibraryPresentation &libraryPresentation() { return *m_libraryPresentation; }
    /// The selection, palette and account state the rail and the sidebar share; its sidebar
    /// selection and the window state's are kept equal.
    WorkspaceShellState &shellState() { return *m_shellState; }
    /// What the reader pane shows; follows the window state's summary and speaker-row choices.
    TranscriptReaderState &readerState() { return *m_readerState; }
    TranscriptToastPresenter &toasts() { return *m_toasts; }
    WorkspaceStore &workspaceStore() { return m_workspaceStore; }
    /// What the reader shows, and the export of it.
    DisplayedTranscriptContent &displayedContent() { return *m_displayedContent; }
    /// The reader's views and generated tabs.
    TranscriptViewSwitcher &viewSwitcher() { return *m_viewSwitcher; }
    /// Find in the shown transcript.
    TranscriptFind &find() { return *m_find; }
    /// The passage bookmarks of the reader view on screen.
    PassageBookmarkController &passageBookmarks() { return *m_passageBookmarks; }
    /// Asking the transcript chat about a passage.
    PassageQuestion &passageQuestion() { return *m_passageQuestion; }
    /// Opens the transcripts Ask answers cite, switching workspace when needed.
    AskSourceOpener &askSources() { return *m_askSources; }

    /// Whether the window is the active one; the list polls faster while it is.
    bool isWindowActive() const { return m_isWindowActive; }
    void setWindowActive(bool active);

    /// The start-up load, run each time the window shows: the workspace list, then the account's
    /// requests and the library's, which does not wait for the account's answers. Runs only once in
    /// the controller's life.
    QCoro::Task<void> start();
    /// The library of the selected workspace: the first page of transcripts, then the collections
    /// and the collections model, and once the page is in, polling at the rate for the window's
    /// activity. Never fails.
    QCoro::Task<void> loadWorkspaceLibrary();
    /// The start-up load has brought the library's first page (or its failure).
    bool hasLoadedFirstPage() const { return m_firstPageLoaded; }

    /// Keeps the calendar button fresh while the window shows and is active: a refresh loop runs
    /// while active, and a change of activity ends it and starts it again for the new state. The
    /// first loop waits for the library's first page, which the window shows first.
    void startCalendarRefresh();
    /// Ends the loop (the window was closed or hidden).
    void stopCalendarRefresh();

    /// The summary with `recordId`, from the search results first, then from the list.
    std::optional<TranscriptSummary> transcriptSummary(const QString &recordId) const;
    /// A transcript detail is present and not loading.
    bool hasLoadedDetail() const;
    /// The selected transcript's audio was downloaded and its file is on disk.
    bool hasLocalAudioFile() const;

    /// Plays the shown transcript from `startMs` (a row's start time): at once with its audio on
    /// disk, else after downloading it. Nothing without a detail or with audio not available; a
    /// transcript selected meanwhile drops the position.
    void jumpToPlayback(qint64 startMs);
    /// Offers again an export the user had under way in this account and workspace, from
    /// `settings` (which must outlive the controller): now, and after every change of the API
    /// client's cache scope (another session or workspace), which ends a check still running.
    void resumeExportsFrom(QSettings &settings);
    /// The user closed the sheet of `selection`: it is not offered again while the application runs.
    void noteExportClosed(const ExportSelection &selection);

Q_SIGNALS:
    void isWindowActiveChanged();
    /// The start-up load's first page of transcripts arrived or failed; once in the controller's life.
    void firstPageLoaded();

private:
    QCoro::Task<void> firstPageThenPolling();
    void watchChanges();
    void followSharedState();
    void syncUtterancesVisibility();
    void resetForWorkspaceChange();
    void applySidebarSelection();
    void resetForSelectedTranscript();
    void applyPendingSourcePlayback();
    void applySelectedDetail();
    void syncAudioPlayer();
    std::optional<QString> chatTranscriptUUID() const;
    std::unique_ptr<TranscriptListViewModel> makeTranscriptsModel(APIClient &apiClient, WorkspaceStore &workspaceStore,
                                                                  Clock &clock);
    QCoro::Task<void> reloadTranscripts();
    QCoro::Task<void> downloadAudioThenSync(QString transcriptUuid);
    void restartExportResume();
    QCoro::Task<void> resumePendingExport(CancellationToken token);
    void restartCalendarLoop();
    void showPlainTranscript();
    PassageBookmarkScope passageBookmarkScope() const;

    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    Clock &m_clock;
    std::unique_ptr<AccountViewState> m_state;
    std::unique_ptr<AccountViewModel> m_accountModel;
    std::unique_ptr<CalendarToolbarModel> m_calendarToolbarModel;
    // Set while the list model is made, which owns it: declared first so that it is not reset after.
    CollectionSortingController *m_sortingController = nullptr;
    std::unique_ptr<TranscriptListViewModel> m_transcriptsModel;
    std::unique_ptr<CollectionsViewModel> m_collectionsModel;
    std::unique_ptr<TranscriptChatViewModel> m_chatModel;
    std::unique_ptr<TranscriptAudioPlayerViewModel> m_audioPlayerModel;
    std::unique_ptr<WorkspaceLibraryPresentation> m_libraryPresentation;
    std::unique_ptr<WorkspaceShellState> m_shellState;
    std::unique_ptr<TranscriptReaderState> m_readerState;
    std::unique_ptr<TranscriptToastPresenter> m_toasts;
    std::unique_ptr<TranscriptFind> m_find;
    std::unique_ptr<PassageBookmarkController> m_passageBookmarks;
    std::unique_ptr<PassageQuestion> m_passageQuestion;
    std::unique_ptr<ChangeObserverChain> m_observers;
    std::unique_ptr<DisplayedTranscriptContent> m_displayedContent;
    std::unique_ptr<TranscriptViewSwitcher> m_viewSwitcher;
    ScopedCancellation m_lifetime;
    bool m_isWindowActive = true;
    bool m_calendarRefreshWanted = false;
    bool m_firstPageLoaded = false;
    CancellationToken m_calendarLoop;
    std::unique_ptr<AskSourceOpener> m_askSources;
    QSettings *m_exportResumeSettings = nullptr;
    QString m_exportResumeScope;
    QList<ExportSelection> m_closedExports;
    ScopedCancellation m_exportResume;
};

} // namespace quendel
