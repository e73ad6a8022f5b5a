#include "app/mainwindow.h"

#include "app/applicationmenus.h"
#include "app/signedinpage.h"
#include "recording/flow/recordingviewmodel.h"
#include "core/localizedtext.h"
#include "session/views/authrootview.h"

namespace quendel {

MainWindow::MainWindow(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                       RecordingViewModel &recordingModel, std::function<void()> openReportBug, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(localizedText(QStringLiteral("app.name"), QStringLiteral("Quendel")));
    m_rootView = new AuthRootView(
        authManager,
        [&authManager, &apiClient, &workspaceStore](QWidget *parent) {
            return new SignedInPage(authManager, apiClient, workspaceStore, parent);
        },
        [&recordingModel] { recordingModel.transcriptionActivity().reset(); }, this);
    setCentralWidget(m_rootView);
    m_menus = new ApplicationMenus(*this, authManager, recordingModel, std::move(openReportBug));
    setMinimumSize(AuthRootView::minimumWindowSize);
    resize(defaultSize);
}

} // namespace quendel
