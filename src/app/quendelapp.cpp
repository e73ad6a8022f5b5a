#include "app/quendelapp.h"

#include "account/reportbugview.h"
#include "account/reportbugviewmodel.h"
#include "api/apiclient.h"
#include "app/deeplinks.h"
#include "app/mainwindow.h"
#include "session/views/authrootview.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "app/meetingrecordingentryadapter.h"
#include "app/recordingactivityadapter.h"
#include "app/recordingquitguard.h"
#include "calendar/calendarconnectionview.h"
#include "calendar/capture/timednotificationcenter.h"
#include "app/recordingaccountquestion.h"
#include "app/recordingrecoveryoffer.h"
#include "app/startuptrace.h"
#include "collections/collectionsortingsettingsview.h"
#include "core/applog.h"
#include "core/buildsettings.h"
#include "core/notificationhub.h"
#include "core/preferences.h"
#include "core/privatefiles.h"
#include "core/servicehosts.h"
#include "export/transcriptexportsheet.h"
#include "notifications/pushnotificationmanager.h"
#include "platform/crashreporting/crashreporter.h"
#include "platform/deeplinks/deeplinkrouter.h"
#include "platform/notifications/boottimeclock.h"
#include "platform/notifications/desktopnotificationcenter.h"
#include "platform/notifications/sleepwatcher.h"
#include "platform/notifications/unavailablepushtransport.h"
#include "platform/notifications/windowactivation.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "session/authconfiguration.h"
#include "session/authmanager.h"
#include "session/workspacestore.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingswindowcontroller.h"
#include "ui/design/frameonscreen.h"
#include "ui/design/scrolledcontrolwheel.h"
#include "updates/updatermanager.h"
#include "workspaceadmin/workspaceadministrationview.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>

namespace quendel {

QuendelApp::QuendelApp(QObject *parent)
    : QObject(parent)
{
    keepApplicationFilesPrivate();
    // Before any window: the wheel over a page scrolls it, never a picker the pointer happens to cross.
    ScrolledControlWheel::install();
    // Lines written while the services are built are dropped; logging starts once they stand.
    setLoggingEnabled(false);

    m_hosts = ServiceHosts::fromEnvironment();
    const ServiceHosts &hosts = m_hosts;
    m_authManager = std::make_unique<AuthManager>(AuthConfiguration::fromServiceHosts(hosts));
    m_authManager->prepareRestore();
    m_authManager->setBrowserOpener([](const QUrl &address) { return QDesktopServices::openUrl(address); });
    m_apiClient = std::make_unique<APIClient>(*m_authManager, hosts);
    m_workspaceStore = std::make_unique<WorkspaceStore>(*m_apiClient, m_settings);
    m_apiClient->setWorkspaceContext(m_workspaceStore.get());
    StartupTrace::mark("session and API client made");
    m_notificationCenter = std::make_unique<DesktopNotificationCenter>();
    RecordingViewModelEnvironment recordingEnvironment;
    // The end-of-meeting reminder shows on the application's own notification center, whose
    // answers the push-notification manager handles.
    recordingEnvironment.calendarNotifications = std::make_shared<TimedNotificationCenter>(
        *m_notificationCenter, Clock::system(), SleepWatcher::logind(QDBusConnection::systemBus(), this));
    m_recordingModel = std::make_unique<RecordingViewModel>(m_apiClient.get(), m_workspaceStore.get(),
                                                            std::move(recordingEnvironment));
    m_recordingHUD = std::make_unique<RecordingHUDWindowController>(m_settings);
    m_recordingModel->setHUD(m_recordingHUD.get());
    StartupTrace::mark("recording model made");
    // A recording in progress, or its HUD, locks the workspace selection.
    m_workspaceStore->setSelectionLocked([model = QPointer<RecordingViewModel>(m_recordingModel.get())]() {
        return model && model->isSessionActive();
    });
    connect(m_recordingModel.get(), &RecordingViewModel::isSessionActiveChanged, m_workspaceStore.get(),
            &WorkspaceStore::selectionLockedChanged);
    m_pushClock = std::make_unique<BootTimeClock>();
    m_pushTransport = std::make_unique<UnavailablePushTransport>();
    m_pushManager = std::make_unique<PushNotificationManager>(*m_apiClient, *m_notificationCenter, *m_pushTransport,
                                                              *m_pushClock);

    setLoggingEnabled(true);
    prepareLogFile();
    log(QStringLiteral("Logging enabled. Log file: ") + logFilePath(), AppLogLevel::Info, QStringLiteral("app"));

    // Its first use starts the updater, which then waits while a recording or its HUD is under way.
    m_recordingActivity = std::make_unique<RecordingActivityAdapter>(*m_recordingModel);
    UpdaterManager::shared().bindRecording(m_recordingActivity.get());
    SettingsWindowController::shared().setMakeContent([this]() {
        QuendelSettingsView::Options options;
        options.webSettingsURL = ServiceHosts::join(m_hosts.webHost, QStringLiteral("/settings"));
        options.makeWorkspacePane = [this] { return new WorkspaceAdministrationView(*m_apiClient, *m_workspaceStore); };
        options.makeCollectionSortingBlock = [this] { return new CollectionSortingSettingsView(*m_apiClient); };
        options.makeCalendarPane = [this] { return new CalendarConnectionView(*m_apiClient, true); };
        return new QuendelSettingsView(*m_authManager, *m_apiClient, *m_workspaceStore, options);
    });

    QPointer<AuthManager> auth(m_authManager.get());
    QPointer<WorkspaceStore> store(m_workspaceStore.get());
    m_pushManager->setIsAuthenticated([auth]() { return auth && auth->isAuthenticated(); });
    m_pushManager->setCanOpenMeeting([auth, store]() {
        return auth && auth->isAuthenticated() && store && store->selectedWorkspace().has_value();
    });
    m_meetingEntry = std::make_unique<MeetingRecordingEntryAdapter>(*m_recordingModel, [this]() { bringMainWindowToFront(); });
    m_pushManager->setRecordingEntry(m_meetingEntry.get());
    m_pushManager->setBringToFront([this](const QString &activationToken) { bringMainWindowToFront(activationToken); });
    QPointer<PushNotificationManager> push(m_pushManager.get());
    m_authManager->setOnWillSignOut([push](const std::optional<QString> &accessToken) {
        if (push)
            push->unregisterDevice(accessToken);
    });
    m_pushManager->start();
    installMainWindowReactions();
    StartupTrace::mark("notifications started");

    // Last, so that a crash while the services are built is not mistaken for one in use.
    CrashReporterOptions crashOptions;
    crashOptions.reportingURL = hosts.crashReportURL;
    crashOptions.releaseName = CrashReporter::releaseName(QStringLiteral(QUENDEL_VERSION), QStringLiteral(QUENDEL_BUILD_NUMBER));
    crashOptions.reportFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/CrashReports");
    m_crashReporter = std::make_unique<CrashReporter>();
    m_crashReporter->start(crashOptions);
}

QuendelApp::~QuendelApp()
{
    m_crashReporter.reset();
    m_recoveryOffer.reset();
    m_accountQuestion.reset();
    m_quitGuard.reset();
    m_mainWindow.reset();
    // The settings window's content works with this object's client and stores.
    delete SettingsWindowController::shared().window();
    flushLogFile();
}

void QuendelApp::installMainWindowReactions()
{
    connect(m_authManager.get(), &AuthManager::isAuthenticatedChanged, this, &QuendelApp::handleAuthenticationChange);
    connect(m_workspaceStore.get(), &WorkspaceStore::contextVersionChanged, m_pushManager.get(),
            &PushNotificationManager::handlePendingMeeting);
    connect(&NotificationHub::instance(), &NotificationHub::notified, this, [this](const QString &name) {
        if (name == Notifications::calendarConnectionChanged)
            m_pushManager->refreshRegistration();
    });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        m_pushManager->refreshRegistration();
        m_pushManager->handlePendingMeeting();
    });
    // The settings window writes the HUD's screen-sharing preference through `Preferences`, which
    // announces it at once; a writer elsewhere is caught when the focus moves between windows.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, m_recordingHUD.get(),
            &RecordingHUDWindowController::preferencesChanged);
    connect(&Preferences::shared(), &Preferences::changed, m_recordingHUD.get(),
            &RecordingHUDWindowController::preferencesChanged);
    // logind announces the end of a suspend with PrepareForSleep(false); without a system bus
    // (a container, a test) there is simply no wake to react to.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(handleSleepChange(bool)));
}

void QuendelApp::handleSleepChange(bool goingToSleep)
{
    if (!goingToSleep)
        m_pushManager->refreshRegistration();
}

void QuendelApp::handleAuthenticationChange(bool isAuthenticated)
{
    if (isAuthenticated)
        StartupTrace::mark("session restored");
    // The remembered workspace selection stays in the settings, so the same account finds its
    // workspace again at the next sign-in.
    if (!isAuthenticated)
        m_workspaceStore->reset();
    else
        m_pushManager->refreshRegistration();
}

void QuendelApp::installHUDHooks()
{
    m_recordingModel->setHUDOpenApplication([this]() { bringMainWindowToFront(); });
    m_recordingModel->setHUDOpenSettings([this]() { openRecordingSettings(); });
    m_pushManager->refreshRegistration();
}

void QuendelApp::showMainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>(*m_authManager, *m_apiClient, *m_workspaceStore, *m_recordingModel,
                                                    m_hosts, m_settings, [this]() { openReportBugWindow(); },
                                                    []() { SettingsWindowController::shared().show(); });
        installHUDHooks();
        m_quitGuard = std::make_unique<RecordingQuitGuard>(*m_recordingModel, m_mainWindow.get());
        m_mainWindow->setCloseGuard([guard = QPointer<RecordingQuitGuard>(m_quitGuard.get())] {
            return !guard || guard->mayClose();
        });
        m_accountQuestion = std::make_unique<RecordingAccountQuestion>(*m_recordingModel, m_mainWindow.get());
        m_recoveryOffer = std::make_unique<RecordingRecoveryOffer>(*m_recordingModel, *m_authManager, m_mainWindow.get());
        m_recoveryOffer->start();
    }
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void QuendelApp::handleActivation(const QStringList &addresses)
{
    bringMainWindowToFront();
    for (const QString &address : addresses)
        handleDeepLink(address);
}

void QuendelApp::handleDeepLink(const QString &address)
{
    if (isExportCompletionLink(address))
        handleExportDeepLink(address);
    else
        DeepLinkRouter::shared().deliver(address);
}

void QuendelApp::handleExportDeepLink(const QString &address)
{
    if (!isExportCompletionLink(address))
        return;
    bringMainWindowToFront();
    NotificationHub::instance().post(TranscriptExportSheet::completionLinkNotification());
}

void QuendelApp::bringMainWindowToFront(const QString &activationToken)
{
    if (m_mainWindow && m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    if (activationToken.isEmpty() || !m_mainWindow)
        showMainWindow();
    // A notification's answer carries the token that lets a Wayland compositor raise the window.
    if (!activationToken.isEmpty())
        activateWindow(m_mainWindow->windowHandle(), activationToken);
}

void QuendelApp::openReportBugWindow()
{
    // One window at a time; a closed one goes (its send, if any, runs on without it), so the
    // next one starts with empty fields and no earlier status.
    if (!m_reportBugWindow || !m_reportBugWindow->isVisible()) {
        if (m_reportBugWindow)
            m_reportBugWindow->deleteLater();
        m_reportBugWindow = new ReportBugView(*m_authManager, m_hosts, m_mainWindow.get());
        // A dialog of the main window: the window manager keeps it above and with the main window.
        m_reportBugWindow->setWindowFlag(Qt::Dialog);
        m_reportBugWindow->setAttribute(Qt::WA_DeleteOnClose);
        FrameOnScreen::keep(*m_reportBugWindow);
        // The window closes as the report goes; the main window says that it went.
        ReportBugViewModel *model = &m_reportBugWindow->model();
        connect(model, &ReportBugViewModel::isSendingChanged, this, [this, model] {
            if (!model->isSending() && model->statusMessage())
                confirmInMainWindow(*model->statusMessage());
        });
    }
    m_reportBugWindow->show();
    m_reportBugWindow->raise();
    m_reportBugWindow->activateWindow();
}

void QuendelApp::confirmInMainWindow(const QString &message)
{
    auto *view = m_mainWindow ? qobject_cast<AccountView *>(m_mainWindow->rootView()->currentScreen()) : nullptr;
    if (view && view->controller())
        view->controller()->toasts().show(message, TranscriptToast::Kind::Success);
}

void QuendelApp::openRecordingSettings()
{
    Preferences::shared().setValue(QuendelSettingsView::selectedPaneKey, QStringLiteral("preferences"));
    SettingsWindowController::shared().show();
}

} // namespace quendel
