#pragma once

#include "api/models/transcriptsummary.h"
#include "core/cancellationtoken.h"
#include "ui/navigation/workspacepalettecommand.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>

namespace quendel {

class APIClient;
class AccountViewController;
class RecordingViewModel;

/// What the window offers the command palette: its seven commands, the search, the opening of a
/// found or recent transcript, and the find action. Work chosen in a palette carries the
/// workspace context version of the moment the palette was built and is dropped when the
/// workspace changed since. A chosen command is kept as the pending action and runs only once the
/// palette has closed (`runPendingPaletteAction`).
class WindowPaletteCommands : public QObject {
    Q_OBJECT
public:
    /// The window's own operations the commands reach.
    struct Operations {
        /// Shows the settings window.
        std::function<void()> openSettings;
    };

    /// The services must outlive the commands; `recordingModel` may be null (no record command).
    WindowPaletteCommands(AccountViewController &controller, APIClient &apiClient, RecordingViewModel *recordingModel,
                          Operations operations, QObject *parent = nullptr);

    /// The commands in palette order, as things are now; their actions run at once.
    QList<WorkspacePaletteCommand> paletteCommands();
    /// The palette's version of `command`: choosing it keeps it as the pending action, to run
    /// after the palette closed and only while the workspace context is still `versionStamp`.
    WorkspacePaletteCommand deferPaletteCommand(const WorkspacePaletteCommand &command, qint64 versionStamp);
    /// The transcripts the service finds for `query` (first page of 20, in its order). Fails as the
    /// request fails, and with a cancellation when the workspace changed meanwhile.
    QCoro::Task<QList<TranscriptSummary>> paletteSearch(QString query, qint64 versionStamp, CancellationToken token);
    /// Selects `transcript` and the sidebar's transcript entry, unless the workspace changed.
    void openPaletteTranscript(const TranscriptSummary &transcript, qint64 versionStamp);
    /// Takes the pending action, clears it and runs it; nothing when none is pending.
    void runPendingPaletteAction();
    bool hasPendingPaletteAction() const { return bool(m_pendingPaletteAction); }
    /// Opens the find bar over the plain transcript (never closes it); nothing without a loaded detail.
    void showFindBar();

private:
    AccountViewController &m_controller;
    APIClient &m_apiClient;
    QPointer<RecordingViewModel> m_recordingModel;
    Operations m_operations;
    std::function<void()> m_pendingPaletteAction;
};

} // namespace quendel
