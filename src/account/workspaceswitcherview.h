#pragma once

#include "session/quendelworkspace.h"

#include <QFrame>
#include <QPointer>
#include <QSettings>
#include <QToolButton>
#include <functional>

namespace quendel {

class WorkspaceStore;

/// Shows the workspace the application works in and lets the user pick another one from a
/// popover: personal first, then by name; the selected one ticked; "Manage Workspaces" at the
/// end. Disabled while a recording runs, while the store loads and when the list is empty; the
/// popover closes when a recording starts or the store starts loading.
class WorkspaceSwitcherView : public QToolButton {
    Q_OBJECT
public:
    /// `store` must outlive the view. `openSettings` shows the settings window (after the pane
    /// "workspace" is written to `settings` under "settings.selectedPane").
    WorkspaceSwitcherView(WorkspaceStore &store, QSettings &settings, std::function<void()> openSettings,
                          bool iconOnly, QWidget *parent = nullptr);

    void setSelectionDisabled(bool disabled);
    bool isSelectionDisabled() const { return m_selectionDisabled; }

    /// The name shown: the selected workspace's, or "Personal Workspace" when there is none.
    QString currentWorkspaceName() const;
    QString hintText() const;
    bool isPopoverPresented() const { return m_popover && m_popover->isVisible(); }
    QFrame *popover() const { return m_popover; }

    void togglePopover();
    void selectFromSwitcher(const QuendelWorkspace &workspace);
    void openWorkspaceSettings();

private:
    void refresh();
    void paintIcon();
    void closePopoverWhenTrue(bool value);
    void buildPopover();

    QPointer<WorkspaceStore> m_store;
    QSettings &m_settings;
    std::function<void()> m_openSettings;
    bool m_iconOnly;
    bool m_selectionDisabled = false;
    QPointer<QFrame> m_popover;
};

} // namespace quendel
