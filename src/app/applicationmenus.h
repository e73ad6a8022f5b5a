#pragma once

#include <QObject>
#include <functional>

class QAction;
class QMainWindow;

namespace quendel {

class AuthManager;
class RecordingViewModel;
class WorkspaceCommands;

/// The menu bar of a main window: its commands are application-wide (settings, recording,
/// updates), so every main window carries the same ones.
class ApplicationMenus : public QObject {
    Q_OBJECT
public:
    ApplicationMenus(QMainWindow &window, AuthManager &authManager, RecordingViewModel &recordingModel,
                     std::function<void()> openReportBug);

    /// "Start recording" / "Stop recording", Ctrl+Shift+R: the recording's primary action, enabled
    /// while someone is signed in and the recording is not busy.
    QAction *recordingAction() const { return m_recording; }

    /// "Settings…", Ctrl+,: shows the settings window.
    QAction *settingsAction() const { return m_settings; }
    /// "Check for Updates…": disabled while a recording or its HUD holds updates back.
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }
    /// "Report a bug…": opens the bug-report window.
    QAction *reportBugAction() const { return m_reportBug; }
    /// Search, Find in Transcript and the Transcript menu, following the signed-in view in front.
    WorkspaceCommands *commands() const { return m_commands; }

private:
    QAction *m_settings = nullptr;
    QAction *m_recording = nullptr;
    QAction *m_checkForUpdates = nullptr;
    QAction *m_reportBug = nullptr;
    WorkspaceCommands *m_commands = nullptr;
};

} // namespace quendel
