#pragma once

#include "core/cancellationtoken.h"
#include "workspaceadmin/workspaceadminpage.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quendel {

class APIClient;
class WorkspaceAdminActionForm;
class WorkspaceAdminNavigationRow;
class WorkspaceAdminPageView;
class WorkspaceInvitationJoinView;
struct WorkspaceAdminAction;
class WorkspaceAdminPane;
class WorkspaceAdministrationDetail;
class WorkspaceStore;
struct QuendelWorkspace;

/// The settings window's workspace pane: the user's workspaces, then one workspace's detail, then
/// one of its administration pages, under a header with a back button (Ctrl+[) and the title.
/// The workspace list is refreshed whenever the pane is shown.
class WorkspaceAdministrationView : public QWidget {
    Q_OBJECT
public:
    /// `apiClient` and `store` must outlive the pane.
    WorkspaceAdministrationView(APIClient &apiClient, WorkspaceStore &store, QWidget *parent = nullptr);
    ~WorkspaceAdministrationView() override;

    const std::optional<QString> &openedWorkspaceID() const { return m_workspaceID; }
    const std::optional<WorkspaceAdminPage> &openedPage() const { return m_page; }
    QString title() const;
    QPushButton *backButton() const { return m_back; }
    WorkspaceAdministrationDetail *detail() const;
    WorkspaceAdminPageView *pageView() const;
    WorkspaceAdminActionForm *presentedForm() const;
    WorkspaceInvitationJoinView *joinSheet() const;

    /// The Create Organization action, built anew for each press.
    static WorkspaceAdminAction createOrganizationAction();
    /// Opens the Create Organization form.
    void presentCreateOrganization();
    /// Opens the invitation join sheet.
    void presentJoin();

    /// Opens the detail of the listed workspace `uuid`.
    void openWorkspace(const QString &uuid);
    /// Opens `page` of the opened workspace.
    void openPage(WorkspaceAdminPage page);
    /// One step back: from a page to the detail, from the detail to the list.
    void goBack();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<QuendelWorkspace> openedWorkspace() const;
    void showState();
    void updateHeader();
    void rebuildList();
    void updateLockState();
    void handleWorkspacesChanged();

    APIClient &m_apiClient;
    WorkspaceStore &m_store;
    std::optional<QString> m_workspaceID;
    std::optional<WorkspaceAdminPage> m_page;

    QPushButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QStackedWidget *m_stack = nullptr;
    WorkspaceAdminPane *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_listLoading = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_limitNotice = nullptr;
    QLabel *m_lockNotice = nullptr;
    QLabel *m_listError = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_join = nullptr;
    QPushButton *m_refresh = nullptr;
    QPointer<WorkspaceAdministrationDetail> m_detail;
    QPointer<QWidget> m_pageView;
    QPointer<WorkspaceAdminActionForm> m_form;
    QPointer<WorkspaceInvitationJoinView> m_joinSheet;
    ScopedCancellation m_shownRefresh;
};

} // namespace quendel
