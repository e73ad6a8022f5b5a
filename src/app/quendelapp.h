#pragma once

#include <QObject>
#include <QSettings>
#include <memory>

namespace quendel {

class APIClient;
class AuthManager;
class MainWindow;
class CrashReporter;
class WorkspaceStore;

/// The application object: builds every long-lived service once, in start-up order, wires their
/// hooks, switches logging on and opens the main window. The services live as long as it does.
class QuendelApp : public QObject {
    Q_OBJECT
public:
    explicit QuendelApp(QObject *parent = nullptr);
    ~QuendelApp() override;

    AuthManager &authManager() { return *m_authManager; }
    APIClient &apiClient() { return *m_apiClient; }
    WorkspaceStore &workspaceStore() { return *m_workspaceStore; }

    void showMainWindow();
    MainWindow *mainWindow() const { return m_mainWindow.get(); }

    /// Another launch asked for this instance, with the application addresses it was given.
    void handleActivation(const QStringList &addresses);
    /// The export-completion deep link brings the application to the front; anything else is ignored.
    void handleExportDeepLink(const QString &address);
    /// Restores, raises and activates the main window, opening it when it was closed.
    void bringMainWindowToFront();

private:
    QSettings m_settings;
    std::unique_ptr<AuthManager> m_authManager;
    std::unique_ptr<APIClient> m_apiClient;
    std::unique_ptr<WorkspaceStore> m_workspaceStore;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<CrashReporter> m_crashReporter;
};

} // namespace quendel
