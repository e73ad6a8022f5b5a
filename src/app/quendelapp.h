#pragma once

#include "core/servicehosts.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <memory>

namespace quendel {

class APIClient;
class AuthManager;
class BootTimeClock;
class CrashReporter;
class DesktopNotificationCenter;
class MainWindow;
class MeetingRecordingEntryAdapter;
class PushNotificationManager;
class RecordingActivityAdapter;
class RecordingAccountQuestion;
class RecordingQuitGuard;
class RecordingRecoveryOffer;
class RecordingHUDWindowController;
class ReportBugView;
class RecordingViewModel;
class UnavailablePushTransport;
class WorkspaceStore;

/// The application object: builds every long-lived service once, in start-up order, wires their
/// hooks, switches logging on, starts the notifications and, last, the crash reporter. The services
/// live as long as it does.
class QuendelApp : public QObject {
    Q_OBJECT
public:
    explicit QuendelApp(QObject *parent = nullptr);
    ~QuendelApp() override;

    AuthManager &authManager() { return *m_authManager; }
    APIClient &apiClient() { return *m_apiClient; }
    WorkspaceStore &workspaceStore() { return *m_workspaceStore; }
    RecordingViewModel &recordingModel() { return *m_recordingModel; }
    RecordingHUDWindowController &recordingHUD() { return *m_recordingHUD; }
    PushNotificationManager &pushNotificationManager() { return *m_pushManager; }

    void showMainWindow();
    MainWindow *mainWindow() const { return m_mainWindow.get(); }
    /// The question before quitting with an unsent recording; none before the main window.
    RecordingQuitGuard *quitGuard() const { return m_quitGuard.get(); }
    /// The question before a take is sent as another account than the one that recorded it.
    RecordingAccountQuestion *accountQuestion() const { return m_accountQuestion.get(); }
    /// The offer of an interrupted recording found at start; none before the main window.
    RecordingRecoveryOffer *recoveryOffer() const { return m_recoveryOffer.get(); }

    /// Another launch asked for this instance, with the application addresses it was given.
    void handleActivation(const QStringList &addresses);
    /// An application address: the export-completion link, or a "quendel://" link for the step in
    /// the browser that waits for it (see `DeepLinkRouter`); anything else is ignored.
    void handleDeepLink(const QString &address);
    /// The export-completion deep link brings the application to the front; anything else is ignored.
    void handleExportDeepLink(const QString &address);
    /// Restores, raises and activates the main window, opening it when it was closed; with the
    /// activation token of a notification's answer when there is one.
    void bringMainWindowToFront(const QString &activationToken = {});
    /// The HUD's settings action: the settings window on the recording preferences.
    void openRecordingSettings();
    /// Shows the "Report a bug" window, opening a new one when none is open.
    void openReportBugWindow();

private Q_SLOTS:
    void handleSleepChange(bool goingToSleep);

private:
    /// Shows `message` as a success toast in the signed-in main window.
    void confirmInMainWindow(const QString &message);
    void installHUDHooks();
    void installMainWindowReactions();
    void handleAuthenticationChange(bool isAuthenticated);

    QSettings m_settings;
    std::unique_ptr<AuthManager> m_authManager;
    std::unique_ptr<APIClient> m_apiClient;
    std::unique_ptr<WorkspaceStore> m_workspaceStore;
    std::unique_ptr<RecordingHUDWindowController> m_recordingHUD;
    std::unique_ptr<RecordingViewModel> m_recordingModel;
    std::unique_ptr<BootTimeClock> m_pushClock;
    std::unique_ptr<DesktopNotificationCenter> m_notificationCenter;
    std::unique_ptr<UnavailablePushTransport> m_pushTransport;
    std::unique_ptr<PushNotificationManager> m_pushManager;
    std::unique_ptr<RecordingActivityAdapter> m_recordingActivity;
    std::unique_ptr<MeetingRecordingEntryAdapter> m_meetingEntry;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<RecordingQuitGuard> m_quitGuard;
    std::unique_ptr<RecordingAccountQuestion> m_accountQuestion;
    std::unique_ptr<RecordingRecoveryOffer> m_recoveryOffer;
    std::unique_ptr<CrashReporter> m_crashReporter;
    QPointer<ReportBugView> m_reportBugWindow;
    ServiceHosts m_hosts;
};

} // namespace quendel
