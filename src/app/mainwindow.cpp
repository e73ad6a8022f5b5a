#include "app/mainwindow.h"

#include "app/applicationmenus.h"
#include "app/signedinpage.h"
#include "core/localizedtext.h"
#include "session/views/authrootview.h"

namespace quendel {

MainWindow::MainWindow(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                       QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(localizedText(QStringLiteral("app.name"), QStringLiteral("Quendel")));
    // The transcription notices are cleared at sign-out once the recording flow exists; until then
    // there is nothing to reset.
    m_rootView = new AuthRootView(
        authManager,
        [&authManager, &apiClient, &workspaceStore](QWidget *parent) {
            return new SignedInPage(authManager, apiClient, workspaceStore, parent);
        },
        [] {}, this);
    setCentralWidget(m_rootView);
    m_menus = new ApplicationMenus(*this);
    setMinimumSize(AuthRootView::minimumWindowSize);
    resize(defaultSize);
}

} // namespace quendel
