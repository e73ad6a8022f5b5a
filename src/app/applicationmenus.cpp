#include "app/applicationmenus.h"

#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"
#include "session/authmanager.h"
#include "settings/settingswindowcontroller.h"
#include "ui/navigation/workspacecommands.h"
#include "updates/updatermanager.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace quendel {

ApplicationMenus::ApplicationMenus(QMainWindow &window, AuthManager &authManager, RecordingViewModel &recordingModel,
                                   std::function<void()> openReportBug)
    : QObject(&window)
{
    QMenu *file = window.menuBar()->addMenu(localizedText(QStringLiteral("menu.file"), QStringLiteral("&File")));
    m_recording = file->addAction(QString());
    m_recording->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    const auto followRecording = [this, &authManager, &recordingModel]() {
        const bool paused = recordingModel.hudState() == RecordingHUDState::Paused && !recordingModel.isRecording();
        m_recording->setText(
            recordingModel.isRecording() ? localizedText(QStringLiteral("recording.action.stop"), QStringLiteral("Stop recording"))
            : paused ? localizedText(QStringLiteral("recording.hud.resume.help"), QStringLiteral("Resume recording"))
                     : localizedText(QStringLiteral("recording.action.start"), QStringLiteral("Start recording")));
        m_recording->setEnabled(authManager.isAuthenticated() && !recordingModel.isBusy());
    };
    followRecording();
    connect(&recordingModel, &RecordingViewModel::isRecordingChanged, this, followRecording);
    connect(&recordingModel, &RecordingViewModel::isBusyChanged, this, followRecording);
    connect(&recordingModel, &RecordingViewModel::hudStateChanged, this, followRecording);
    connect(&authManager, &AuthManager::isAuthenticatedChanged, this, followRecording);
    connect(m_recording, &QAction::triggered, &recordingModel, &RecordingViewModel::performPrimaryAction);
    file->addSeparator();
    m_settings = file->addAction(localizedText(QStringLiteral("settings.title_ellipsis"), QStringLiteral("Settings…")));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, []() { SettingsWindowController::shared().show(); });
    file->addSeparator();
    QAction *quit = file->addAction(localizedText(QStringLiteral("menu.quit"), QStringLiteral("Quit")));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    // The commands that reach the signed-in view in front.
    m_commands = new WorkspaceCommands(this);
    QMenu *edit = window.menuBar()->addMenu(localizedText(QStringLiteral("menu.edit"), QStringLiteral("&Edit")));
    edit->addAction(m_commands->searchAction());
    edit->addAction(m_commands->findAction());
    window.menuBar()->addMenu(m_commands->viewMenu());
    window.menuBar()->addMenu(m_commands->transcriptMenu());

    QMenu *help = window.menuBar()->addMenu(localizedText(QStringLiteral("menu.help"), QStringLiteral("&Help")));
    // The window it opens asks before sending anything, hence the ellipsis.
    m_reportBug = help->addAction(localizedText(QStringLiteral("report.title_ellipsis"), QStringLiteral("Report a bug…")));
    connect(m_reportBug, &QAction::triggered, this, [openReportBug = std::move(openReportBug)]() {
        if (openReportBug)
            openReportBug();
    });
    m_checkForUpdates = help->addAction(
        localizedText(QStringLiteral("updater.check_for_updates_menu"), QStringLiteral("Check for Updates…")));
    UpdaterManager &updater = UpdaterManager::shared();
    const auto followBlock = [this, &updater]() {
        m_checkForUpdates->setEnabled(!updater.isUpdateCheckBlockedByRecording());
    };
    followBlock();
    connect(&updater, &UpdaterManager::updateCheckBlockedByRecordingChanged, this, followBlock);
    connect(m_checkForUpdates, &QAction::triggered, &updater, &UpdaterManager::checkForUpdates);
}

} // namespace quendel
