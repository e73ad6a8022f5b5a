#pragma once

#include "core/cancellationtoken.h"
#include "session/quendelworkspace.h"
#include "workspaceadmin/workspaceadminpage.h"
#include "workspaceadmin/workspaceadminpagecontent.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>

class QPushButton;
class QVBoxLayout;

namespace quendel {

class APIClient;
class WorkspaceAdminActionForm;
class WorkspaceAdminPageModel;
class WorkspaceAdminPane;
class WorkspaceStore;

/// One administration page of one workspace: owns its page model (one per workspace and page),
/// loads it when first shown, frames the page's content with the error, the loading state and
/// Refresh, hides the manager-only pages from other members, and presents the page's actions in
/// the action form. The whole page is disabled while a change is being saved.
class WorkspaceAdminPageView : public QWidget {
    Q_OBJECT
public:
    /// `apiClient` and `store` must outlive the view.
    WorkspaceAdminPageView(APIClient &apiClient, WorkspaceStore &store, QuendelWorkspace workspace,
                           WorkspaceAdminPage page, QWidget *parent = nullptr);
    ~WorkspaceAdminPageView() override;

    /// The workspace's uuid followed by the page's raw value.
    QString identity() const;
    WorkspaceAdminPageModel *model() const { return m_model; }
    WorkspaceAdminPage page() const { return m_page; }
    /// The content the page shows now (empty before the first load and for a member on a
    /// manager-only page).
    const WorkspaceAdminPageContent &content() const { return m_content; }
    /// The form presented now, if any.
    WorkspaceAdminActionForm *presentedForm() const;

    /// Opens an address in the browser (Manage Billing); the desktop's opener by default.
    using LinkOpener = std::function<bool(const QUrl &address)>;
    void setLinkOpener(LinkOpener opener) { m_openLink = std::move(opener); }

    /// Presents `action` in the action form.
    void present(const WorkspaceAdminAction &action);
    /// Runs `call` of the model in a task that outlives nothing but the model.
    void startModelTask(QCoro::Task<void> (WorkspaceAdminPageModel::*call)(bool, CancellationToken), bool appending);

    /// The page's builder input from the model and the store now.
    WorkspaceAdminPageInput input() const;

protected:
    void showEvent(QShowEvent *event) override;
    /// Numbers and dates follow a change of the locale while running.
    void changeEvent(QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    WorkspaceAdminPageContent buildContent(const WorkspaceAdminPageInput &pageInput) const;
    /// Enables and disables the page's buttons in place as the recording lock comes and goes.
    void followLock();
    bool workspaceListed() const;
    void addSection(const WorkspaceAdminPageSection &section);
    QWidget *makeEntry(const WorkspaceAdminPageRow &row);
    /// Shows the next page of the list under `list` below its rows.
    void showMoreRows(const QString &list);
    QPushButton *makeButton(const WorkspaceAdminPageButton &button, const QString &nameSuffix);
    QWidget *makePicker(const WorkspaceAdminPagePicker &picker);

    APIClient &m_apiClient;
    WorkspaceStore &m_store;
    QuendelWorkspace m_workspace;
    WorkspaceAdminPage m_page;
    WorkspaceAdminPageModel *m_model;
    WorkspaceAdminPane *m_pane;
    WorkspaceAdminPageContent m_content;
    QPointer<WorkspaceAdminActionForm> m_form;
    ScopedCancellation m_lifetime;
    bool m_loadStarted = false;
    bool m_rebuildScheduled = false;
    LinkOpener m_openLink;
    /// The rows each list shows, by its key in the data, once "Show More" was pressed; kept across reloads.
    QHash<QString, int> m_shownRows;
    /// Where the rows of each paged list shown now go.
    struct ShownList {
        QVBoxLayout *rows;
        QPushButton *more;
        int count;
    };
    QHash<QString, ShownList> m_lists;
};

} // namespace quendel
