#pragma once

#include "workspaceadmin/workspaceadminpage.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace quendel {

class WorkspaceAdminPane;
class WorkspaceStore;

/// One workspace's detail: its kind and the viewer's role, "Current Workspace" or the switch to
/// it, and the administration pages the workspace and the role allow. Drawn from the store's
/// fresh entry on every change, so a new name or role shows at once.
class WorkspaceAdministrationDetail : public QWidget {
    Q_OBJECT
public:
    /// `store` must outlive the detail.
    WorkspaceAdministrationDetail(WorkspaceStore &store, QString workspaceID, QWidget *parent = nullptr);

    const QString &workspaceID() const { return m_workspaceID; }
    /// The pages listed now (none when the workspace is gone).
    QList<WorkspaceAdminPage> listedPages() const { return m_pages; }
    /// The switch button; null while the workspace is the current one or gone.
    QPushButton *switchButton() const { return m_switch; }
    /// Asks the recording lock again and enables or disables in place.
    void updateLockState();

Q_SIGNALS:
    void pageOpened(quendel::WorkspaceAdminPage page);

private:
    void rebuild();

    WorkspaceStore &m_store;
    QString m_workspaceID;
    WorkspaceAdminPane *m_pane;
    QList<WorkspaceAdminPage> m_pages;
    QPushButton *m_switch = nullptr;
    QLabel *m_lockNotice = nullptr;
};

} // namespace quendel
