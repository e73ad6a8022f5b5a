/*
 * Builds the entries of a command palette and ties work chosen there to the workspace it was
 * chosen in. paletteCommands() makes entries that act at once; deferPaletteCommand() wraps one so
 * that choosing it only stores an action, which runPendingPaletteAction() later takes and runs.
 * Deferred actions, search results and opened transcripts are all checked against a version stamp
 * from the caller, compared with the workspace store's current context version. A mismatch drops
 * the work.
 */
#include "window/windowpalettecommands.h"

#include "api/endpoints/transcriptendpoints.h"
#include "collections/collectioneditordraft.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"
#include "session/workspacestore.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptfind.h"

namespace quendel {

namespace {

constexpr qint64 searchResultsPerPage = 20;

// The id stays empty for the library and favourites sections; openPaletteTranscript() passes a
// record id with the Transcript kind.
SidebarSelection selection(SidebarSelection::Kind kind, const QString &id = {})
{
    return SidebarSelection{kind, id};
}

} // namespace

WindowPaletteCommands::WindowPaletteCommands(AccountViewController &controller, APIClient &apiClient,
                                             RecordingViewModel *recordingModel, Operations operations, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_apiClient(apiClient)
    , m_recordingModel(recordingModel)
    , m_operations(std::move(operations))
{
}

QList<WorkspacePaletteCommand> WindowPaletteCommands::paletteCommands()
{
    // The navigation and collection entries capture this state by reference, so their actions must
    // not run after the controller's state is gone.
    AccountViewState &state = m_controller.state();
    QList<WorkspacePaletteCommand> commands{
        {QStringLiteral("ask"), QStringLiteral("Ask Quendel"), QStringLiteral("sparkles"),
         [&state] { state.setSidebarSelection(SidebarSelection::ask()); }},
        {QStringLiteral("library"), localizedText(QStringLiteral("transcripts.all"), QStringLiteral("All Transcripts")),
         QStringLiteral("square.on.square"),
         [&state] { state.setSidebarSelection(selection(SidebarSelection::Kind::AllTranscripts)); }},
        {QStringLiteral("favourites"), localizedText(QStringLiteral("transcripts.favourites"), QStringLiteral("Favourites")),
         QStringLiteral("star"), [&state] { state.setSidebarSelection(selection(SidebarSelection::Kind::Favourites)); }},
        {QStringLiteral("collection"),
         localizedText(QStringLiteral("collections.create"), QStringLiteral("Create collection")),
         QStringLiteral("folder.badge.plus"), [&state] { state.setCollectionEditorDraft(CollectionEditorDraft{}); }},
        {QStringLiteral("settings"), localizedText(QStringLiteral("settings.title"), QStringLiteral("Settings")),
         QStringLiteral("gearshape"), m_operations.openSettings},
    };
    // Title, symbol and presence are those of the moment the list is built.
    if (m_recordingModel && !m_recordingModel->isBusy()) {
        const bool recording = m_recordingModel->isRecording();
        // Captured by value, the guard travels with the action, which does nothing if the list
        // outlives the recording model.
        QPointer<RecordingViewModel> model = m_recordingModel;
        commands.append(
            {QStringLiteral("record"),
             recording ? localizedText(QStringLiteral("recording.action.stop"), QStringLiteral("Stop recording"))
                       : localizedText(QStringLiteral("recording.action.start"), QStringLiteral("Start recording")),
             recording ? QStringLiteral("stop.circle") : QStringLiteral("record.circle"), [model] {
                 if (model)
                     model->performPrimaryAction();
             }});
    }
    if (m_controller.hasLoadedDetail()) {
        QPointer<WindowPaletteCommands> self(this);
        commands.append({QStringLiteral("find"),
                         localizedText(QStringLiteral("transcript.find"), QStringLiteral("Find in Transcript…")),
                         QStringLiteral("text.magnifyingglass"), [self] {
                             if (self)
                                 self->showFindBar();
                         }});
    }
    return commands;
}

WorkspacePaletteCommand WindowPaletteCommands::deferPaletteCommand(const WorkspacePaletteCommand &command,
                                                                   qint64 versionStamp)
{
    WorkspacePaletteCommand deferred = command;
    QPointer<WindowPaletteCommands> self(this);
    // Two lambdas are nested on purpose: the outer one runs when the entry is chosen and only
    // stores the inner one, which does the work later. The command's action is copied into both,
    // so neither depends on the original command staying alive.
    deferred.action = [self, action = command.action, versionStamp] {
        if (!self)
            return;
        // There is one pending slot, so a later choice replaces an earlier one. The version is
        // compared when the action runs, not when it is chosen: with stamp 7 and a context version
        // of 8 by then, nothing happens. An empty action is skipped too.
        self->m_pendingPaletteAction = [self, action, versionStamp] {
            if (self && self->m_controller.workspaceStore().contextVersion() == versionStamp && action)
                action();
        };
    };
    return deferred;
}

// The query and token are taken by value because the coroutine keeps its own copies across the
// suspension, where references to the caller's variables could dangle.
QCoro::Task<QList<TranscriptSummary>> WindowPaletteCommands::paletteSearch(QString query, qint64 versionStamp,
                                                                           CancellationToken token)
{
    QPointer<WindowPaletteCommands> self(this);
    auto search = searchTranscripts(m_apiClient, query, 1, searchResultsPerPage, token);
    QList<TranscriptSummary> found = co_await std::move(search);
    // This object may have been destroyed during the await, so the guard is tested before any
    // member is reached through it. Throwing instead of returning an empty list lets the caller
    // tell a dropped search from one that found nothing.
    if (!self || token.isCancelled() || self->m_controller.workspaceStore().contextVersion() != versionStamp)
        throw CancellationError();
    co_return found;
}

void WindowPaletteCommands::openPaletteTranscript(const TranscriptSummary &transcript, qint64 versionStamp)
{
    // A transcript listed under another workspace context must change neither the selection nor
    // the sidebar.
    if (m_controller.workspaceStore().contextVersion() != versionStamp)
        return;
    m_controller.transcriptsModel().selectTranscript(transcript, false);
    m_controller.state().setSidebarSelection(selection(SidebarSelection::Kind::Transcript, transcript.recordId));
}

void WindowPaletteCommands::runPendingPaletteAction()
{
    // The slot is emptied before the call, so an action that stores a new pending action does not
    // lose it, and a nested call cannot run the same action twice. The local copy also keeps the
    // function alive while it runs.
    const std::function<void()> action = std::exchange(m_pendingPaletteAction, nullptr);
    if (action)
        action();
}

void WindowPaletteCommands::showFindBar()
{
    m_controller.find().openFindBar();
}

} // namespace quendel
