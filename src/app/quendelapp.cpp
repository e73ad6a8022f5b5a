#include "app/quendelapp.h"

#include "api/apiclient.h"
#include "app/deeplinks.h"
#include "app/mainwindow.h"
#include "core/applog.h"
#include "core/buildsettings.h"
#include "platform/crashreporting/crashreporter.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingswindowcontroller.h"
#include "updates/updatermanager.h"
#include "core/servicehosts.h"
#include "session/authconfiguration.h"
#include "session/authmanager.h"
#include "session/workspacestore.h"

#include <QDesktopServices>
#include <QStandardPaths>

namespace quendel {

QuendelApp::QuendelApp(QObject *parent)
    : QObject(parent)
{
    // Lines written while the services are built are dropped; logging starts once they stand.
    setLoggingEnabled(false);

    const ServiceHosts hosts = ServiceHosts::fromEnvironment();
    m_authManager = std::make_unique<AuthManager>(AuthConfiguration::fromServiceHosts(hosts));
    m_authManager->setBrowserOpener([](const QUrl &address) { return QDesktopServices::openUrl(address); });
    m_apiClient = std::make_unique<APIClient>(*m_authManager, hosts);
    m_workspaceStore = std::make_unique<WorkspaceStore>(*m_apiClient, m_settings);
    m_apiClient->setWorkspaceContext(m_workspaceStore.get());

    setLoggingEnabled(true);
    prepareLogFile();
    log(QStringLiteral("Logging enabled. Log file: ") + logFilePath(), AppLogLevel::Info, QStringLiteral("app"));

    // Its first use starts the updater.
    UpdaterManager::shared();
    SettingsWindowController::shared().setMakeContent([]() { return new QuendelSettingsView; });

    // The remembered workspace selection stays in the settings, so the same account finds its
    // workspace again at the next sign-in.
    connect(m_authManager.get(), &AuthManager::isAuthenticatedChanged, this, [this](bool isAuthenticated) {
        if (!isAuthenticated)
            m_workspaceStore->reset();
    });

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
    m_mainWindow.reset();
    flushLogFile();
}

void QuendelApp::showMainWindow()
{
    if (!m_mainWindow)
        m_mainWindow = std::make_unique<MainWindow>(*m_authManager, *m_apiClient, *m_workspaceStore);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void QuendelApp::handleActivation(const QStringList &addresses)
{
    bringMainWindowToFront();
    for (const QString &address : addresses)
        handleExportDeepLink(address);
}

void QuendelApp::handleExportDeepLink(const QString &address)
{
    if (isExportCompletionLink(address))
        bringMainWindowToFront();
}

void QuendelApp::bringMainWindowToFront()
{
    if (m_mainWindow && m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    showMainWindow();
}

} // namespace quendel
