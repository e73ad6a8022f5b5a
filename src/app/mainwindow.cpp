#include "app/mainwindow.h"

#include "app/applicationmenus.h"
#include "app/updaternoticesource.h"
#include "app/windowplacement.h"
#include "core/servicehosts.h"
#include "recording/flow/recordingviewmodel.h"
#include "core/localizedtext.h"
#include "session/authmanager.h"
#include "session/views/authrootview.h"
#include "updates/updatermanager.h"
#include "window/accountview.h"
#include "window/updatenoticeoverlay.h"

#include <QCloseEvent>
#include <QToolBar>

namespace quendel {

MainWindow::MainWindow(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                       RecordingViewModel &recordingModel, const ServiceHosts &hosts, QSettings &settings,
                       std::function<void()> openReportBug, std::function<void()> openSettings, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(localizedText(QStringLiteral("app.name"), QStringLiteral("Quendel")));
    m_updateNotice = new UpdaterNoticeSource(UpdaterManager::shared(), this);
    m_placement = new WindowPlacement(*this, settings, QStringLiteral("mainWindow"), defaultSize,
                                      AuthRootView::minimumWindowSize);
    m_rootView = new AuthRootView(
        authManager,
        [this, &authManager, &apiClient, &workspaceStore, &recordingModel, hosts, &settings, openSettings](QWidget *parent) {
            auto *view = new AccountView(authManager, apiClient, workspaceStore, hosts, settings, openSettings, parent);
            view->setMinimumSize(0, 0);
            view->setCommands(m_menus->commands());
            view->setRecordingModel(&recordingModel);
            UpdaterManager *updater = &UpdaterManager::shared();
            view->setAccountActions([updater] { updater->checkForUpdates(); }, [&authManager] { authManager.signOut(); });
            view->setUpdateCheckBlocked(updater->isUpdateCheckBlockedByRecording());
            connect(updater, &UpdaterManager::updateCheckBlockedByRecordingChanged, view,
                    [view, updater] { view->setUpdateCheckBlocked(updater->isUpdateCheckBlockedByRecording()); });
            connect(view, &AccountView::toolbarCreated, this, [this](QToolBar *toolbar) { addToolBar(toolbar); });
            new UpdateNoticeOverlay(*m_updateNotice, view);
            connect(view, &AccountView::askRecordRequested, &recordingModel,
                    [&recordingModel] { recordingModel.performPrimaryAction(); });
            return view;
        },
        [&recordingModel] { recordingModel.transcriptionActivity().reset(); }, this);
    setCentralWidget(m_rootView);
    m_menus = new ApplicationMenus(*this, authManager, recordingModel, std::move(openReportBug));
    // The window holds the minimum, fitted to its screen; the views inside give way to its toolbar.
    m_rootView->setMinimumSize(0, 0);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_mayClose && !m_mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace quendel
