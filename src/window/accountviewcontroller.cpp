/*
 * Owns the view models behind the signed-in window and keeps them in step with one shared view
 * state. `start` refreshes the workspace, then loads the account and the library; the first page
 * of transcripts opens the way for polling and the calendar refresh. After that the work is driven
 * by changes: `watchChanges` ties each signal to a method that resets, reloads or realigns the
 * other models. Requests run as coroutines that look again after a wait whether the controller is
 * still there before they touch it. Positions and citations that cannot be applied yet wait in the
 * view state until the matching transcript or audio is ready.
 */
#include "window/accountviewcontroller.h"

#include "account/accountviewmodel.h"
#include "api/accesstokenproviding.h"
#include "api/apiclient.h"
#include "api/endpoints/accountendpoints.h"
#include "api/workspacecontextproviding.h"
#include "calendar/calendartoolbarmodel.h"
#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsviewmodel.h"
#include "core/notificationhub.h"
#include "core/servicehosts.h"
#include "export/exportselection.h"
#include "export/exportstoragekeys.h"
#include "session/workspacestore.h"
#include "transcripts/audio/transcriptaudioplayerviewmodel.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/readerpane/readercontent.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/asksourceopener.h"
#include "window/changeobserverchain.h"
#include "window/displayedtranscriptcontent.h"
#include "window/passagebookmarkcontroller.h"
#include "window/passagequestion.h"
#include "window/transcriptfind.h"
#include "window/transcriptviewswitcher.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace quendel {

// Runs inside the constructor's initialiser list, so it works from its arguments and does not rely
// on members that may not be built yet.
std::unique_ptr<TranscriptListViewModel> AccountViewController::makeTranscriptsModel(APIClient &apiClient,
                                                                                    WorkspaceStore &workspaceStore,
                                                                                    Clock &clock)
{
    auto sorting = std::make_unique<CollectionSortingController>(apiClient);
    // The plain pointer is taken before the move, which leaves `sorting` null. The list model owns
    // the controller from then on, so this pointer is good only while the list model keeps it.
    m_sortingController = sorting.get();
    return std::make_unique<TranscriptListViewModel>(apiClient, workspaceStore, std::chrono::seconds(10),
                                                     std::chrono::seconds(60), clock, std::move(sorting));
}

// Several members are built from references to others, for example the shell state from the
// library presentation and the view switcher from the displayed content. C++ initialises members
// in the order the class declares them, so a member must be declared after those it dereferences
// here.
AccountViewController::AccountViewController(AccessTokenProviding &tokens, APIClient &apiClient,
                                             WorkspaceStore &workspaceStore, const ServiceHosts &hosts, Clock &clock,
                                             QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_workspaceStore(workspaceStore)
    , m_clock(clock)
    , m_state(std::make_unique<AccountViewState>())
    , m_accountModel(std::make_unique<AccountViewModel>(apiClient))
    , m_calendarToolbarModel(std::make_unique<CalendarToolbarModel>(apiClient, clock))
    , m_transcriptsModel(makeTranscriptsModel(apiClient, workspaceStore, clock))
    , m_collectionsModel(std::make_unique<CollectionsViewModel>(apiClient, workspaceStore, clock))
    , m_chatModel(std::make_unique<TranscriptChatViewModel>(tokens, &workspaceStore, TranscriptChatViewModel::chatURL(hosts),
                                                            clock, TranscriptChatViewModel::defaultFlushInterval))
    , m_audioPlayerModel(std::make_unique<TranscriptAudioPlayerViewModel>(tokens, apiClient.networkAccessManager()))
    , m_libraryPresentation(std::make_unique<WorkspaceLibraryPresentation>(clock))
    , m_shellState(std::make_unique<WorkspaceShellState>(*m_libraryPresentation))
    , m_readerState(std::make_unique<TranscriptReaderState>(*m_transcriptsModel))
    , m_toasts(std::make_unique<TranscriptToastPresenter>(clock))
    , m_observers(std::make_unique<ChangeObserverChain>())
    , m_displayedContent(std::make_unique<DisplayedTranscriptContent>(*m_state, *m_readerState, *m_transcriptsModel))
    , m_viewSwitcher(std::make_unique<TranscriptViewSwitcher>(*m_state, *m_displayedContent, *m_readerState,
                                                              *m_transcriptsModel))
{
    // Shared by find, bookmarks and the Ask sources. It asks the displayed content at each call,
    // so they work on the text shown at that moment and not on a copy from construction.
    const auto passageUtterances = [this]() { return m_displayedContent->passageUtterances(); };
    m_find = std::make_unique<TranscriptFind>(
        *m_state, TranscriptFind::Window{[this]() { return hasLoadedDetail(); }, passageUtterances,
                                         [this]() { showPlainTranscript(); }});
    m_passageBookmarks = std::make_unique<PassageBookmarkController>(
        *m_state, PassageBookmarkController::Window{[this]() { return passageBookmarkScope(); }, passageUtterances});
    // Whether a question can be asked is looked up when needed, because the answer follows the
    // selected transcript.
    m_passageQuestion = std::make_unique<PassageQuestion>(
        *m_state, *m_toasts, [this]() { return m_viewSwitcher->canChatWithSelectedTranscript(); });
    m_askSources = std::make_unique<AskSourceOpener>(*m_state, *m_transcriptsModel, workspaceStore,
                                                     passageUtterances);
    // Qt runs the slots of a signal in the order they were connected. With the plain copies
    // connected first, the reader and shell states already hold a new value when a later connected
    // observer acts on the same signal.
    followSharedState();
    watchChanges();
    // Each finished transcription reloads the library, whatever is being read; reloads of
    // successive notices are not merged.
    connect(&NotificationHub::instance(), &NotificationHub::notified, this,
            [this](const QString &name, const QVariantMap &) {
                if (name == Notifications::transcriptionDidFinish)
                    reloadTranscripts();
                else if (name == Notifications::calendarConnectionChanged)
                    m_calendarToolbarModel->refresh(true);
            });
}

AccountViewController::~AccountViewController()
{
    // Ends the refresh loop and tells waiting coroutines to stop. The token is needed beside their
    // `QPointer`, which is cleared only in the `QObject` destructor, after the members here are
    // already gone.
    m_calendarLoop.cancel();
    m_lifetime.token().cancel();
}

void AccountViewController::setWindowActive(bool active)
{
    // A repeated value returns early, so the signal stands for a real change of activity.
    if (m_isWindowActive == active)
        return;
    m_isWindowActive = active;
    Q_EMIT isWindowActiveChanged();
    // Called for both directions: on activation the loop starts anew, on deactivation the restart
    // cancels the loop and begins no other.
    if (m_calendarRefreshWanted)
        restartCalendarLoop();
}

void AccountViewController::startCalendarRefresh()
{
    // Records the wish even when the loop cannot run yet. `firstPageThenPolling` and
    // `setWindowActive` read this flag later and start the loop once its conditions hold.
    m_calendarRefreshWanted = true;
    restartCalendarLoop();
}

void AccountViewController::stopCalendarRefresh()
{
    m_calendarRefreshWanted = false;
    m_calendarLoop.cancel();
}

void AccountViewController::restartCalendarLoop()
{
    m_calendarLoop.cancel();
    // A cancelled token stays cancelled, so the new loop needs a fresh one. Cancelling the old one
    // first keeps two loops from running side by side.
    m_calendarLoop = CancellationToken();
    // An inactive window refreshes nothing on its own.
    if (m_isWindowActive && m_firstPageLoaded)
        m_calendarToolbarModel->runAutoRefresh(m_calendarLoop);
}

// Runs the start-up load: workspace first, then account and library side by side. It returns at
// once when a load has already been marked as done.
QCoro::Task<void> AccountViewController::start()
{
    if (m_state->didLoad())
        co_return;
    // The window can close during any wait below. The pointer and the token are locals because
    // members can no longer be read once the controller is gone, so both are checked after a wait
    // before the next member is used.
    QPointer<AccountViewController> self(this);
    const CancellationToken lifetime = m_lifetime.token();
    co_await m_workspaceStore.refresh(true, lifetime);
    if (!self || lifetime.isCancelled())
        co_return;
    // The context changes the refresh itself caused are seen before the load counts as done, so
    // they start no reset.
    m_observers->runPass();
    // From here on a change of the context version resets the window, and changes of window
    // activity are passed to the list.
    m_state->setDidLoad(true);
    // The account's requests leave first, in the service's order; the library leaves right after
    // them without waiting for their answers, since its rows are what the window shows first.
    auto account = m_accountModel->load();
    co_await loadWorkspaceLibrary();
    if (!self || lifetime.isCancelled())
        co_return;
    // The account task has been running since its call, as QCoro tasks start at once; this only
    // waits for its end, so that `start` finishes when both loads have.
    co_await std::move(account);
}

// Loads rows and collections for the current workspace, at start-up and again after a workspace
// change. The first page is requested before the collections and awaited last, so the rows do not
// wait for the two collection requests, which follow one another.
QCoro::Task<void> AccountViewController::loadWorkspaceLibrary()
{
    QPointer<AccountViewController> self(this);
    const CancellationToken lifetime = m_lifetime.token();
    auto firstPage = firstPageThenPolling();
    co_await m_transcriptsModel->loadCollections();
    if (!self || lifetime.isCancelled())
        co_return;
    co_await m_collectionsModel->load();
    if (!self || lifetime.isCancelled())
        co_return;
    co_await std::move(firstPage);
}

QCoro::Task<void> AccountViewController::firstPageThenPolling()
{
    QPointer<AccountViewController> self(this);
    const CancellationToken lifetime = m_lifetime.token();
    co_await m_transcriptsModel->loadTranscripts();
    if (!self || lifetime.isCancelled())
        co_return;
    // The list learns the window's activity before polling starts, since the activity observer
    // passes nothing on before the start-up load.
    m_transcriptsModel->setWindowActive(m_isWindowActive);
    m_transcriptsModel->startPolling();
    // `std::exchange` returns the old value and sets the flag, so the first run sees false and
    // announces the page, while a run after a workspace change sees true and skips the block.
    // Polling above is started in both cases.
    if (!std::exchange(m_firstPageLoaded, true)) {
        Q_EMIT firstPageLoaded();
        // What the first window did not need waits until its rows are in.
        if (m_calendarRefreshWanted)
            restartCalendarLoop();
    }
}

// Callers start this without awaiting it. It loads the rows again but leaves polling and the
// first-page flag alone.
QCoro::Task<void> AccountViewController::reloadTranscripts()
{
    QPointer<AccountViewController> self(this);
    co_await m_transcriptsModel->loadTranscripts();
    Q_UNUSED(self);
}

// Looks through the search results before the full list, so a record present in both is returned
// as the search holds it. A record in neither gives no value, and callers then select nothing.
std::optional<TranscriptSummary> AccountViewController::transcriptSummary(const QString &recordId) const
{
    for (const QList<TranscriptSummary> *rows : {&m_transcriptsModel->searchResults(), &m_transcriptsModel->transcripts()}) {
        for (const TranscriptSummary &summary : *rows) {
            if (summary.recordId == recordId)
                return summary;
        }
    }
    return std::nullopt;
}

// A detail that is present while another load is running counts as not loaded.
bool AccountViewController::hasLoadedDetail() const
{
    return m_transcriptsModel->selectedTranscriptDetail().has_value() && !m_transcriptsModel->isDetailLoading();
}

// Asks the disk at each call, so an address whose file has been deleted counts as no file. An
// address that is not a local file gives an empty path, which does not exist either.
bool AccountViewController::hasLocalAudioFile() const
{
    const std::optional<QUrl> &local = m_transcriptsModel->selectedTranscriptLocalAudioURL();
    return local && QFileInfo::exists(local->toLocalFile());
}

// Seeds the reader's two visibility flags by hand, since signals report later changes only. Those
// flags and the account's user flow one way; the sidebar selection and the expanded state of the
// recent list flow both ways.
void AccountViewController::followSharedState()
{
    m_readerState->setSummaryVisible(m_state->isSummaryVisible());
    m_readerState->setUtterancesVisible(m_state->isUtterancesVisible());
    // Both setters announce only real changes, so the two copies settle after one round.
    connect(m_shellState.get(), &WorkspaceShellState::sidebarSelectionChanged, this,
            [this]() { m_state->setSidebarSelection(m_shellState->sidebarSelection()); });
    connect(m_state.get(), &AccountViewState::sidebarSelectionChanged, this,
            [this]() { m_shellState->setSidebarSelection(m_state->sidebarSelection()); });
    connect(m_shellState.get(), &WorkspaceShellState::isRecentExpandedChanged, m_state.get(),
            &AccountViewState::setRecentExpanded);
    connect(m_state.get(), &AccountViewState::isRecentExpandedChanged, this,
            [this]() { m_shellState->setRecentExpanded(m_state->isRecentExpanded()); });
    connect(m_accountModel.get(), &AccountViewModel::userChanged, this,
            [this]() { m_shellState->setAccountUser(m_accountModel->user()); });
    connect(m_state.get(), &AccountViewState::isSummaryVisibleChanged, this,
            [this]() { m_readerState->setSummaryVisible(m_state->isSummaryVisible()); });
    connect(m_state.get(), &AccountViewState::isUtterancesVisibleChanged, this,
            [this]() { m_readerState->setUtterancesVisible(m_state->isUtterancesVisible()); });
}

void AccountViewController::watchChanges()
{
    auto &list = *m_transcriptsModel;
    auto &chain = *m_observers;
    // Until the library is first loaded the list neither polls nor loads: a poll started then
    // would be overtaken by the start-up workspace choice and leave the list loading for good.
    // `loadWorkspaceLibrary` hands the list the window's activity once it has loaded.
    chain.watch<bool>(this, &AccountViewController::isWindowActiveChanged, [this]() { return m_isWindowActive; },
                      [this]() {
                          if (m_state->didLoad())
                              m_transcriptsModel->setWindowActive(m_isWindowActive);
                      });
    chain.watch<qint64>(&m_workspaceStore, &WorkspaceStore::contextVersionChanged,
                        [this]() { return m_workspaceStore.contextVersion(); },
                        [this]() {
                            if (m_state->didLoad())
                                resetForWorkspaceChange();
                        });
    // This and the next observer form a circle: a sidebar choice selects a transcript in the list,
    // and a new selected id writes the sidebar selection back. It ends in `applySidebarSelection`,
    // which returns when the list already holds the chosen record.
    chain.watch<std::optional<SidebarSelection>>(m_state.get(), &AccountViewState::sidebarSelectionChanged,
                                                 [this]() { return m_state->sidebarSelection(); },
                                                 [this]() { applySidebarSelection(); });
    chain.watch<std::optional<QString>>(
        &list, &TranscriptListViewModel::selectedTranscriptIdChanged, [&list]() { return list.selectedTranscriptId(); },
        [this]() { resetForSelectedTranscript(); });
    chain.watch<std::optional<TranscriptDetail>>(
        &list, &TranscriptListViewModel::selectedTranscriptDetailChanged,
        [&list]() { return list.selectedTranscriptDetail(); }, [this]() { applySelectedDetail(); });
    // Address, local file and availability can change separately, so each of the three signals has
    // the whole playing condition worked out again.
    chain.watch<std::optional<QUrl>>(&list, &TranscriptListViewModel::selectedTranscriptAudioURLChanged,
                                     [&list]() { return list.selectedTranscriptAudioURL(); },
                                     [this]() { syncAudioPlayer(); });
    chain.watch<std::optional<QUrl>>(&list, &TranscriptListViewModel::selectedTranscriptLocalAudioURLChanged,
                                     [&list]() { return list.selectedTranscriptLocalAudioURL(); },
                                     [this]() { syncAudioPlayer(); });
    chain.watch<std::optional<bool>>(&list, &TranscriptListViewModel::isSelectedTranscriptAudioAvailableChanged,
                                     [&list]() { return list.isSelectedTranscriptAudioAvailable(); },
                                     [this]() { syncAudioPlayer(); });
    // A jump requested before the audio was read is carried out here, once the player reports a
    // usable duration.
    chain.watch<double>(m_audioPlayerModel.get(), &TranscriptAudioPlayerViewModel::durationChanged,
                        [this]() { return m_audioPlayerModel->duration(); },
                        [this]() { applyPendingSourcePlayback(); });
    chain.watch<QString>(m_state.get(), &AccountViewState::findQueryChanged, [this]() { return m_state->findQuery(); },
                         [this]() { m_find->refreshFindMatches(); });
    chain.watch<std::optional<QString>>(m_state.get(), &AccountViewState::findSpeakerChanged,
                                        [this]() { return m_state->findSpeaker(); },
                                        [this]() { m_find->refreshFindMatches(); });
    // Bookmarks are loaded for a scope made of the transcript, the translation code and whether
    // statements are shown, so a change to what is displayed calls for a reload.
    chain.watch<QList<TranscriptUtterance>>(&list, &TranscriptListViewModel::translationUtterancesChanged,
                                            [&list]() { return list.translationUtterances(); },
                                            [this]() { m_passageBookmarks->reload(); });
    chain.watch<bool>(m_state.get(), &AccountViewState::isUtterancesVisibleChanged,
                      [this]() { return m_state->isUtterancesVisible(); }, [this]() { m_passageBookmarks->reload(); });
    chain.watch<std::optional<QString>>(m_state.get(), &AccountViewState::selectedTranslationCodeChanged,
                                        [this]() { return m_state->selectedTranslationCode(); },
                                        [this]() {
                                            // The navigation target belongs to the text shown
                                            // before, so it is dropped before bookmarks and find
                                            // matches are worked out for the new language.
                                            m_state->setPassageNavigation(std::nullopt);
                                            m_passageBookmarks->reload();
                                            m_find->refreshFindMatches();
                                        });
}

// Empties everything tied to the previous workspace, moves to the Ask screen and loads the new
// library.
void AccountViewController::resetForWorkspaceChange()
{
    AccountViewState &state = *m_state;
    // Copied before the state is cleared and handed over at the end, so that a source waiting for
    // this very change of workspace is not lost with the other pending items.
    const std::optional<AskCitation> waitingAskSource = state.pendingAskSource();
    state.setPendingAskSource(std::nullopt);
    state.setPendingSourcePlayback(std::nullopt);
    state.setPendingCitation(std::nullopt);
    state.setPassageNavigation(std::nullopt);
    state.setBookmarks({});
    state.setFindPresented(false);
    state.setCommandPalettePresented(false);
    state.setFindQuery({});
    state.setFindSpeaker(std::nullopt);
    state.setFindMatches({});
    m_transcriptsModel->resetForWorkspaceChange();
    m_collectionsModel->reset();
    m_chatModel->selectTranscript(std::nullopt);
    m_audioPlayerModel->load(std::nullopt, false);
    state.setSidebarSelection(SidebarSelection::ask());
    state.setSummaryVisible(false);
    state.setSelectedActionKind(std::nullopt);
    state.setSelectedTranslationCode(std::nullopt);
    state.setSelectedTranslationType(std::nullopt);
    // A newly made state supplies the default, which keeps that value defined in one place. The
    // temporary lives until the end of the statement, long enough for the setter to take it.
    state.setSelectedTranslation(AccountViewState().selectedTranslation());
    m_readerState->resetTranslation();
    m_readerState->setSelectedActionKind(std::nullopt);
    m_readerState->requestScrollToTop();
    state.setGeneratedTranscriptTabs({});
    state.setCollectionEditorDraft(std::nullopt);
    state.setRenamingTranscript(std::nullopt);
    state.setTranscriptDetailsDraft(std::nullopt);
    state.setDeleteConfirmationTranscript(std::nullopt);
    // A rating or an export of the previous workspace must not go out under the new one.
    state.setTranscriptFeedbackDraft(std::nullopt);
    state.setExportSelection(std::nullopt);
    m_askSources->openAfterWorkspaceChange(waitingAskSource);
    // Started without waiting: the reset is complete at this point, and the rows arrive later.
    loadWorkspaceLibrary();
}

void AccountViewController::applySidebarSelection()
{
    const std::optional<SidebarSelection> &selection = m_state->sidebarSelection();
    if (!selection)
        return;
    using Kind = SidebarSelection::Kind;
    // These kinds show something in the detail area, so the library presentation closes; choosing
    // a list or a collection leaves it as it is.
    if (selection->kind == Kind::Transcript || selection->kind == Kind::Ask || selection->kind == Kind::Calendar)
        m_libraryPresentation->close();
    switch (selection->kind) {
    case Kind::Transcript: {
        const std::optional<TranscriptSummary> &selected = m_transcriptsModel->selectedTranscriptSummary();
        if (selected && selected->recordId == selection->id)
            return;
        // A record that is in neither loaded list leaves the current selection unchanged.
        if (const std::optional<TranscriptSummary> summary = transcriptSummary(selection->id))
            m_transcriptsModel->selectTranscript(*summary, false);
        return;
    }
    case Kind::Ask:
    case Kind::Calendar:
        // Leaving the reader unloads its audio.
        m_audioPlayerModel->load(std::nullopt, false);
        return;
    case Kind::AllTranscripts:
    case Kind::Favourites:
    case Kind::Collection:
        // The library panel's entries apply their own filter when chosen.
        return;
    }
}

// Carries out a waiting jump when the right transcript and its audio are both ready. It is tried
// after a jump request, after the player is loaded and when the duration changes; an attempt that
// comes too early leaves the position waiting.
void AccountViewController::applyPendingSourcePlayback()
{
    const std::optional<PendingSourcePlayback> pending = m_state->pendingSourcePlayback();
    const std::optional<TranscriptDetail> &detail = m_transcriptsModel->selectedTranscriptDetail();
    if (!pending || !detail || detail->uuid != pending->uuid)
        return;
    // A freshly loaded item reports 0 until the file is read.
    if (m_audioPlayerModel->duration() <= 0.2)
        return;
    // Cleared before the player moves, so signals from the scrub cannot apply the same jump twice.
    // `pending` is a copy and still holds the seconds.
    m_state->setPendingSourcePlayback(std::nullopt);
    // A scrub: the player pauses, moves (within its duration) and plays on only if it was playing.
    m_audioPlayerModel->beginScrubbing();
    m_audioPlayerModel->updateScrubPosition(pending->seconds);
    m_audioPlayerModel->endScrubbing();
}

void AccountViewController::jumpToPlayback(qint64 startMs)
{
    const std::optional<TranscriptDetail> &detail = m_transcriptsModel->selectedTranscriptDetail();
    // Availability can be unknown as well as false; comparing with true turns both away.
    if (startMs < 0 || !detail || m_transcriptsModel->isSelectedTranscriptAudioAvailable() != true)
        return;
    // The player counts in seconds: a start of 83500 ms is stored as 83.5. The transcript's uuid
    // goes with it so that the position cannot land in another recording.
    m_state->setPendingSourcePlayback(PendingSourcePlayback{detail->uuid, double(startMs) / 1000.0});
    if (hasLocalAudioFile()) {
        applyPendingSourcePlayback();
        return;
    }
    // The position stays in the state during the download and is applied when the player has the
    // file.
    downloadAudioThenSync(detail->uuid);
}

// The uuid is taken by value because the coroutine outlives the caller's detail. A failed download
// ends here and loads nothing.
QCoro::Task<void> AccountViewController::downloadAudioThenSync(QString transcriptUuid)
{
    QPointer<AccountViewController> self(this);
    const CancellationToken lifetime = m_lifetime.token();
    const bool downloaded = co_await m_transcriptsModel->downloadSelectedTranscriptAudio();
    if (!self || lifetime.isCancelled() || !downloaded)
        co_return;
    // Another transcript selected meanwhile has dropped the position already.
    const std::optional<TranscriptDetail> &detail = m_transcriptsModel->selectedTranscriptDetail();
    if (detail && detail->uuid == transcriptUuid)
        syncAudioPlayer();
}

void AccountViewController::resumeExportsFrom(QSettings &settings)
{
    // The stored pointer doubles as the mark that this was set up, so a second call neither
    // connects again nor changes the settings. The settings must outlive the controller.
    if (m_exportResumeSettings)
        return;
    m_exportResumeSettings = &settings;
    // The cache scope follows the session and the selected workspace, both of which move the
    // context version.
    connect(&m_workspaceStore, &WorkspaceStore::contextVersionChanged, this, [this]() {
        // A version change that leaves the cache scope as it was does not start another attempt.
        if (m_apiClient.cacheScopeKey() != m_exportResumeScope)
            restartExportResume();
    });
    restartExportResume();
}

void AccountViewController::restartExportResume()
{
    m_exportResumeScope = m_apiClient.cacheScopeKey();
    resumePendingExport(m_exportResume.renew());
}

// Offers a saved export again. The user is fetched first because the saved selection is stored by
// account and workspace.
QCoro::Task<void> AccountViewController::resumePendingExport(CancellationToken token)
{
    QPointer<AccountViewController> self(this);
    const QString scope = m_apiClient.cacheScopeKey();
    std::optional<UserProfile> user;
    try {
        auto fetching = fetchUser(m_apiClient, token);
        user = co_await std::move(fetching);
    } catch (const std::exception &) {
        // Offering the export again is a courtesy: a failure leaves the window as it is.
    }
    // Much can change during the fetch: the scope may have moved on, or the user may have opened
    // an export, which the saved one must not replace. A failed fetch leaves `user` empty and ends
    // here too.
    if (!self || token.isCancelled() || !user || m_apiClient.cacheScopeKey() != scope || m_state->exportSelection())
        co_return;
    const std::optional<ExportSelection> saved =
        loadResumableExportSelection(exportAccountKey(*user), exportWorkspaceKey(m_apiClient), *m_exportResumeSettings);
    // What the user closed stays closed; the saved export is offered again at the next start.
    if (saved && m_closedExports.contains(*saved))
        co_return;
    m_state->setExportSelection(saved);
}

// Keeps closed selections in memory, each of them once, for as long as this controller lives.
void AccountViewController::noteExportClosed(const ExportSelection &selection)
{
    if (!m_closedExports.contains(selection))
        m_closedExports.append(selection);
}

// Clears what belonged to the previous transcript when the selected id changes, then points
// sidebar, chat and player at the new one.
void AccountViewController::resetForSelectedTranscript()
{
    AccountViewState &state = *m_state;
    state.setFindPresented(false);
    state.setFindQuery({});
    state.setFindSpeaker(std::nullopt);
    state.setFindMatches({});
    state.setPassageNavigation(std::nullopt);
    state.setBookmarks({});
    const std::optional<TranscriptSummary> &selected = m_transcriptsModel->selectedTranscriptSummary();
    // A waiting citation survives only when it is meant for the transcript now selected, because
    // it is applied after the detail arrives. One for transcript A is kept when A is selected and
    // dropped when B is, or when there is no selected summary. The playback position below follows
    // the same rule.
    if (!selected || !state.pendingCitation() || state.pendingCitation()->transcriptUuid != selected->uuid)
        state.setPendingCitation(std::nullopt);
    if (!selected || !state.pendingSourcePlayback() || state.pendingSourcePlayback()->uuid != selected->uuid)
        state.setPendingSourcePlayback(std::nullopt);
    state.setSummaryVisible(false);
    state.setUtterancesVisible(false);
    state.setTranscriptDisplayModePreference(TranscriptDisplayModePreference::automatic);
    state.setProcessingSourceUtterances({});
    state.setProcessingSourceText({});
    state.setTranscriptPrompt({});
    AccountViewState defaults;
    state.setSelectedTranslation(defaults.selectedTranslation());
    state.setSelectedTranslationCode(std::nullopt);
    state.setSelectedTranslationType(std::nullopt);
    state.setSelectedActionKind(std::nullopt);
    state.setGeneratedTranscriptTabs({});
    state.setActionMenuPresented(false);
    m_readerState->resetTranslation();
    m_readerState->setSelectedActionKind(std::nullopt);
    m_transcriptsModel->clearAIActionResult();
    const std::optional<QString> &id = m_transcriptsModel->selectedTranscriptId();
    // Without an id the sidebar keeps its selection, so clearing the list's selection does not
    // move the user off the Ask screen.
    if (id)
        state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Transcript, *id});
    // The id can be set without a matching summary; the row is then looked up and selected
    // properly.
    if (id && !(selected && selected->recordId == *id)) {
        if (const std::optional<TranscriptSummary> summary = transcriptSummary(*id))
            m_transcriptsModel->selectTranscript(*summary, false);
    }
    m_chatModel->selectTranscript(chatTranscriptUUID());
    syncAudioPlayer();
}

// Takes the uuid from the best source at hand: the loaded detail, then the selected summary, then
// the row found by its record id. This lets the chat switch before the detail has arrived.
std::optional<QString> AccountViewController::chatTranscriptUUID() const
{
    if (const auto &detail = m_transcriptsModel->selectedTranscriptDetail())
        return detail->uuid;
    if (const auto &summary = m_transcriptsModel->selectedTranscriptSummary())
        return summary->uuid;
    if (const auto &id = m_transcriptsModel->selectedTranscriptId()) {
        if (const std::optional<TranscriptSummary> summary = transcriptSummary(*id))
            return summary->uuid;
    }
    return std::nullopt;
}

// Runs when the detail arrives, changes or goes. Utterances and their visibility are set first
// because the bookmark scope reads the visibility flag, and the waiting citation is applied once
// the text is in place.
void AccountViewController::applySelectedDetail()
{
    const std::optional<TranscriptDetail> &detail = m_transcriptsModel->selectedTranscriptDetail();
    if (!detail) {
        m_state->setOriginalUtterances({});
        m_state->setUtterancesVisible(false);
    } else {
        m_state->setOriginalUtterances(detail->utterances());
        syncUtterancesVisibility();
        if (detail->chat)
            m_chatModel->mergeServerHistory(*detail->chat, detail->uuid);
    }
    m_passageBookmarks->reload();
    m_askSources->applyPendingCitation();
    syncAudioPlayer();
}

void AccountViewController::syncUtterancesVisibility()
{
    m_viewSwitcher->syncUtterancesVisibility();
}

// The player gets a file only if a detail is loaded, its audio is known to be available and the
// file is on disk; otherwise it is emptied, so the previous recording does not stay loaded.
void AccountViewController::syncAudioPlayer()
{
    const auto &list = *m_transcriptsModel;
    const bool playable =
        list.selectedTranscriptDetail() && list.isSelectedTranscriptAudioAvailable() == true && hasLocalAudioFile();
    m_audioPlayerModel->load(playable ? list.selectedTranscriptLocalAudioURL() : std::nullopt, false);
    if (playable)
        applyPendingSourcePlayback();
}

// Find searches the untranslated transcript: the summary, an AI output and a translation give way.
void AccountViewController::showPlainTranscript()
{
    m_viewSwitcher->selectTranscriptTab();
    m_state->setTranscriptDisplayModePreference(TranscriptDisplayModePreference::automatic);
    m_viewSwitcher->syncUtterancesVisibility();
}

// Describes whose bookmarks to show, read afresh at each call. Parts not known yet, such as the
// user before the account has loaded, keep their default.
PassageBookmarkScope AccountViewController::passageBookmarkScope() const
{
    PassageBookmarkScope scope;
    if (const std::optional<UserProfile> &user = m_accountModel->user())
        scope.userUUID = user->uuid;
    if (const std::optional<QuendelWorkspace> workspace = m_workspaceStore.selectedWorkspace())
        scope.workspaceUUID = workspace->uuid;
    if (const std::optional<TranscriptDetail> &detail = m_transcriptsModel->selectedTranscriptDetail())
        scope.transcriptUUID = detail->uuid;
    scope.translationCode = m_state->selectedTranslationCode();
    // Statements count as shown in two cases: the original utterances are visible, or the chosen
    // translation is of the utterance type, even with the original ones hidden.
    scope.statements = m_state->isUtterancesVisible()
        || m_state->selectedTranslationType() == TranscriptTranslationType::Utterances;
    return scope;
}

} // namespace quendel
