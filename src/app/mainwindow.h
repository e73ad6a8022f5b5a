#pragma once

#include <QMainWindow>
#include <functional>

class QSettings;

namespace quendel {

class APIClient;
class ApplicationMenus;
class AuthManager;
class AuthRootView;
class RecordingViewModel;
class UpdateNoticeSource;
class WindowPlacement;
class WorkspaceStore;
struct ServiceHosts;

/// The main window: the root view (splash, sign-in or the signed-in view) at 1440×900 by default,
/// never smaller than 720×520, both within the screen's available area; it reopens at the size and
/// place it closed at. The window manager draws the title bar; the signed-in view adds its toolbar
/// and the update notice over its content.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1440, 900};

    MainWindow(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
               RecordingViewModel &recordingModel, const ServiceHosts &hosts, QSettings &settings,
               std::function<void()> openReportBug, std::function<void()> openSettings, QWidget *parent = nullptr);

    AuthRootView *rootView() const { return m_rootView; }
    ApplicationMenus *menus() const { return m_menus; }
    /// Asked before the window closes; false keeps it open.
    void setCloseGuard(std::function<bool()> mayClose) { m_mayClose = std::move(mayClose); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<bool()> m_mayClose;
    AuthRootView *m_rootView = nullptr;
    ApplicationMenus *m_menus = nullptr;
    UpdateNoticeSource *m_updateNotice = nullptr;
    WindowPlacement *m_placement = nullptr;
};

} // namespace quendel
