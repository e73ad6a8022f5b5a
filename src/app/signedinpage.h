#pragma once

#include <QWidget>
#include <QCoro/QCoroTask>

class QLabel;

namespace quendel {

class APIClient;
class AuthManager;
class WorkspaceStore;

/// The signed-in state until the full main window lands: names the account and the selected
/// workspace and offers sign-out. Loads the profile and the workspace list when it appears.
class SignedInPage : public QWidget {
    Q_OBJECT
public:
    SignedInPage(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                 QWidget *parent = nullptr);

private:
    QCoro::Task<void> loadAccount();
    void updateWorkspace();

    AuthManager &m_authManager;
    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    QLabel *m_accountLabel = nullptr;
    QLabel *m_workspaceLabel = nullptr;
};

} // namespace quendel
