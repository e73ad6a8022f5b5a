#pragma once

#include <QObject>
#include <QSettings>
#include <memory>

namespace quendel {

class APIClient;
class AuthManager;
class MainWindow;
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

private:
    QSettings m_settings;
    std::unique_ptr<AuthManager> m_authManager;
    std::unique_ptr<APIClient> m_apiClient;
    std::unique_ptr<WorkspaceStore> m_workspaceStore;
    std::unique_ptr<MainWindow> m_mainWindow;
};

} // namespace quendel
