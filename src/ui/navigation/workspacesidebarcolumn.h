#pragma once

#include "ui/design/workspacesidebarbackground.h"

#include <QPointer>
#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quendel {

class SidebarLibraryContent;
class WorkspaceAccountButton;
class WorkspaceShellState;
class WorkspaceSidebarItem;

/// The sidebar: a search button, the scrolling list (Ask Quendel, the library section, the
/// foldable recent list with its loading, empty and paging rows, the list's error) and, outside the
/// library panel, a footer with the workspace switcher and the account button. The paging row asks
/// for the next page each time it scrolls into view.
class WorkspaceSidebarColumn : public WorkspaceSidebarBackground {
    Q_OBJECT
public:
    /// `makeSwitcher` builds the workspace switcher with its name shown; null leaves its place empty.
    WorkspaceSidebarColumn(WorkspaceShellState &state, SidebarLibraryContent &content, bool insideLibraryPanel,
                           const std::function<QWidget *()> &makeSwitcher, QWidget *parent = nullptr);

    QAbstractButton *searchButton() const { return m_searchButton; }
    WorkspaceSidebarItem *askItem() const { return m_askItem; }
    QAbstractButton *recentHeader() const { return m_recentHeader; }
    /// Null inside the library panel.
    QWidget *footer() const { return m_footer; }
    QScrollArea *scrollArea() const { return m_scroll; }
    /// The recent list's state line, rows and paging row.
    QWidget *recentList() const { return m_recentList; }
    /// Null while there is no more to load or the list is folded.
    QWidget *loadMoreRow() const { return m_loadMoreRow; }
    QLabel *errorLabel() const { return m_error; }

private:
    void rebuildList();
    void checkLoadMoreVisible();

    WorkspaceShellState &m_state;
    SidebarLibraryContent &m_content;
    QAbstractButton *m_searchButton = nullptr;
    WorkspaceSidebarItem *m_askItem = nullptr;
    QAbstractButton *m_recentHeader = nullptr;
    QWidget *m_footer = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_recentList = nullptr;
    QVBoxLayout *m_recentLayout = nullptr;
    QPointer<QWidget> m_loadMoreRow;
    bool m_loadMoreWasVisible = false;
    QLabel *m_error = nullptr;
};

} // namespace quendel
