/*
 * Shows and closes the command palette to match a presented flag that both the shell state and the
 * window state hold. A change of either leads to follow(), which copies the window state's flag to
 * the shell and then creates or rejects the palette. Once the dialog has finished, a queued step
 * clears the flag and runs the pending action.
 */
#include "window/commandpalettepresenter.h"

#include "core/error.h"
#include "session/workspacestore.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/navigation/workspacecommandpalette.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountviewcontroller.h"
#include "window/windowpalettecommands.h"

#include <algorithm>

namespace quendel {

namespace {

QCoro::Task<QList<TranscriptSummary>> cancelledSearch()
{
    // The unreachable co_return below makes this a coroutine, so the exception reaches whoever
    // awaits the task instead of leaving the call itself.
    throw CancellationError();
    co_return {};
}

} // namespace

CommandPalettePresenter::CommandPalettePresenter(AccountViewController &controller, WindowPaletteCommands &commands,
                                                 QWidget *window, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_commands(commands)
    , m_window(window)
{
    WorkspaceShellState &shell = controller.shellState();
    AccountViewState &state = controller.state();
    connect(&shell, &WorkspaceShellState::isCommandPalettePresentedChanged, &state,
            &AccountViewState::setCommandPalettePresented);
    connect(&state, &AccountViewState::isCommandPalettePresentedChanged, this, &CommandPalettePresenter::follow);
    // The connections miss a flag that was set earlier, so it is carried over here; the follow()
    // below covers one already set in the window state.
    if (shell.isCommandPalettePresented())
        state.setCommandPalettePresented(true);
    follow();
}

CommandPalettePresenter::~CommandPalettePresenter()
{
    // The palette's searches and choices reach the window's operations, which go with it.
    delete m_palette;
}

void CommandPalettePresenter::follow()
{
    const bool presented = m_controller.state().isCommandPalettePresented();
    m_controller.shellState().setCommandPalettePresented(presented);
    if (presented && !m_palette)
        present();
    else if (!presented && m_palette)
        m_palette->reject();
}

void CommandPalettePresenter::present()
{
    // Taken once, so the commands, the searches and the transcript choice all carry the context
    // version the palette opened with.
    const qint64 versionStamp = m_controller.workspaceStore().contextVersion();
    QList<WorkspacePaletteCommand> commands;
    for (const WorkspacePaletteCommand &command : m_commands.paletteCommands())
        commands.append(m_commands.deferPaletteCommand(command, versionStamp));
    // Guards the callbacks: once the commands object is gone, a search ends as cancelled and a
    // choice does nothing.
    QPointer<WindowPaletteCommands> owner(&m_commands);
    auto search = [owner, versionStamp](QString query, CancellationToken token) {
        return owner ? owner->paletteSearch(std::move(query), versionStamp, std::move(token)) : cancelledSearch();
    };
    auto select = [owner, versionStamp](const TranscriptSummary &transcript) {
        if (owner)
            owner->openPaletteTranscript(transcript, versionStamp);
    };
    m_palette = new WorkspaceCommandPalette(m_controller.transcriptsModel().transcripts(), commands, search, select,
                                            m_window);
    m_palette->setAttribute(Qt::WA_DeleteOnClose);
    // A frameless popup over the window: Escape or a click outside closes it (as a rejection).
    m_palette->setWindowModality(Qt::NonModal);
    m_palette->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    if (m_window) {
        const QRect frame = m_window->window()->geometry();
        const QSize size = m_palette->size();
        // A sixth of the way down, less if the palette would not fit: in a 900 high window a 400
        // high palette sits at 150, in a 450 high one at 50, and a taller palette starts at the
        // top edge.
        m_palette->move(frame.x() + (frame.width() - size.width()) / 2,
                        frame.y() + std::max(0, std::min(frame.height() / 6, frame.height() - size.height())));
    }
    // The palette closes before it calls a chosen command, which then becomes the pending action;
    // the closing is complete on the next turn of the event loop, and the pending action runs then.
    connect(m_palette, &QDialog::finished, this, [this] {
        m_palette = nullptr;
        QMetaObject::invokeMethod(this, &CommandPalettePresenter::finish, Qt::QueuedConnection);
    });
    m_palette->open();
}

void CommandPalettePresenter::finish()
{
    // m_palette is already null here, so the follow() this sets off has nothing to reject.
    m_controller.state().setCommandPalettePresented(false);
    m_commands.runPendingPaletteAction();
}

} // namespace quendel
