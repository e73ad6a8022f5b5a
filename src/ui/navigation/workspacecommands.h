#pragma once

#include <QKeySequence>
#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QWidget;

namespace quendel {

/// What a main window offers the menu bar while it is the window in front. An empty function
/// means the window offers nothing under that name.
struct WorkspaceFocusedValues {
    /// Opens the command palette.
    std::function<void()> workspaceSearchAction;
    /// Fills the Transcript menu with the window's items.
    std::function<void(QMenu *)> workspaceTranscriptMenu;
    /// Starts find in the shown transcript.
    std::function<void()> transcriptFindAction;
    /// Shows or hides the window's sidebar, as its toolbar's toggle does.
    std::function<void()> toggleSidebar;
    /// Whether the window shows its sidebar column now.
    std::function<bool()> isSidebarShown;
};

/// The menu commands that reach the window in front: "Search and Commands…" (Ctrl+K), "Find in
/// Transcript…" (Ctrl+F), the Transcript menu and the View menu's "Hide Sidebar" / "Show Sidebar".
/// Main windows publish their values; the commands follow the active window, so with no main window
/// in front both commands are disabled and the Transcript menu is empty, and a shortcut reaches only
/// the front window. The Transcript menu is built as it opens and never while it shows: the other
/// items change in place.
class WorkspaceCommands : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceCommands(QObject *parent = nullptr);
    ~WorkspaceCommands() override;

    /// Publishes `values` for `window` (a top-level window) until withdrawn or destroyed.
    void publish(QWidget *window, WorkspaceFocusedValues values);
    void withdraw(QWidget *window);

    QAction *searchAction() const { return m_search; }
    QAction *findAction() const { return m_find; }
    /// "Transcript", filled by the front window each time it opens.
    QMenu *transcriptMenu() const { return m_transcriptMenu; }
    /// "View", with the sidebar toggle. The toggle's shortcut (Ctrl+Alt+S) belongs to the window's
    /// own toolbar action, so the menu only shows it.
    QMenu *viewMenu() const { return m_viewMenu; }
    QAction *toggleSidebarAction() const { return m_toggleSidebar; }
    /// Ctrl+Alt+S, the sidebar toggle's shortcut.
    static QKeySequence sidebarShortcut();

    /// Re-reads the front window's values (called on every change of the active window).
    void refresh();

private:
    const WorkspaceFocusedValues *frontValues() const;
    /// Fills the hidden Transcript menu from the front window's values.
    void fillTranscriptMenu();
    /// Empties the Transcript menu (`emptyMenu`) and forgets the window its items called.
    void emptyTranscriptMenu();

    std::map<QWidget *, WorkspaceFocusedValues> m_published;
    QAction *m_search = nullptr;
    QAction *m_find = nullptr;
    QMenu *m_transcriptMenu = nullptr;
    /// The window whose values the Transcript menu's items call (null while none do).
    QWidget *m_transcriptMenuSource = nullptr;
    QMenu *m_viewMenu = nullptr;
    QAction *m_toggleSidebar = nullptr;
};

} // namespace quendel
