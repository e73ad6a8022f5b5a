#pragma once

#include "ui/design/workspacesidebarbackground.h"

#include <functional>

class QAbstractButton;

namespace quendel {

class SidebarLibraryContent;
class WorkspaceAccountButton;
class WorkspaceShellState;

/// The sidebar: a search button, the library's scrolling list (see `SidebarLibraryContent`) and,
/// outside the library panel, a footer with the workspace switcher and the account button.
class WorkspaceSidebarColumn : public WorkspaceSidebarBackground {
    Q_OBJECT
public:
    /// `makeSwitcher` builds the workspace switcher with its name shown; null leaves its place empty.
    WorkspaceSidebarColumn(WorkspaceShellState &state, SidebarLibraryContent &content, bool insideLibraryPanel,
                           const std::function<QWidget *()> &makeSwitcher, QWidget *parent = nullptr);

    QAbstractButton *searchButton() const { return m_searchButton; }
    /// The library's list.
    QWidget *list() const { return m_list; }
    /// Null inside the library panel.
    QWidget *footer() const { return m_footer; }

private:
    QAbstractButton *m_searchButton = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_footer = nullptr;
};

} // namespace quendel
