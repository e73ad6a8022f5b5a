#pragma once

#include <QWidget>
#include <QCoro/QCoroTask>

class QLabel;

namespace quendel {

class AuthManager;
class WorkspaceStore;

/// The signed-in state until the full main window lands: names the selected workspace and offers
/// sign-out. Loads the workspace list when it appears.
class SignedInPage : public QWidget {
    Q_OBJECT
public:
    SignedInPage(AuthManager &authManager, WorkspaceStore &workspaceStore, QWidget *parent = nullptr);

private:
    void updateWorkspace();

    AuthManager &m_authManager;
    WorkspaceStore &m_workspaceStore;
    QLabel *m_workspaceLabel = nullptr;
};

} // namespace quendel
