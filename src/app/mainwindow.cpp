#include "app/mainwindow.h"

#include "app/applicationmenus.h"
#include "core/servicehosts.h"
#include "recording/flow/recordingviewmodel.h"
#include "core/localizedtext.h"
#include "session/authmanager.h"
#include "session/views/authrootview.h"
#include "window/accountview.h"

namespace quendel {

MainWindow::MainWindow(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                       RecordingViewModel &recordingModel, const ServiceHosts &hosts, QSettings &settings,
                       std::function<void()> openReportBug, std::function<void()> openSettings, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(localizedText(QStringLiteral("app.name"), QStringLiteral("Quendel")));
    m_rootView = new AuthRootView(
        authManager,
        [this, &authManager, &apiClient, &workspaceStore, &recordingModel, hosts, &settings, openSettings](QWidget *parent) {
            auto *view = new AccountView(authManager, apiClient, workspaceStore, hosts, settings, openSettings, parent);
            view->setCommands(m_menus->commands());
            connect(view, &AccountView::askRecordRequested, &recordingModel,
                    [&recordingModel] { recordingModel.performPrimaryAction(); });
            return view;
        },
        [&recordingModel] { recordingModel.transcriptionActivity().reset(); }, this);
    setCentralWidget(m_rootView);
    m_menus = new ApplicationMenus(*this, authManager, recordingModel, std::move(openReportBug));
    setMinimumSize(AuthRootView::minimumWindowSize);
    resize(defaultSize);
}

} // namespace quendel
