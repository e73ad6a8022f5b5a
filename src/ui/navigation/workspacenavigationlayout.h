#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QSplitter;
class QVariantAnimation;

namespace quendel {

class WorkspaceLibraryPresentation;
class LibraryOverlay;

/// Which columns the user wants. Values other than `All` and `DetailOnly` count as sidebar shown.
enum class ColumnVisibility { All, DetailOnly, Automatic };

/// The frame of the signed-in main window. A wide window (at least 1100 wide) shows the sidebar
/// column (260 to 420, 320 at first) beside the detail; a narrow one, or one whose user hid the
/// sidebar, shows the 64-wide icon rail at the detail's leading edge and offers the same sidebar as a
/// floating 320-wide library panel over the detail, with a tap catcher beside it that closes it.
/// Escape, crossing the width threshold and hiding the layout close the panel.
///
/// The column setting belongs to the caller: only the sidebar toggle writes it, never a resize.
class WorkspaceNavigationLayout : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool isCompact READ isCompact NOTIFY isCompactChanged)
    Q_PROPERTY(bool isRailShown READ isRailShown NOTIFY presentationChanged)
public:
    static constexpr int compactWidthThreshold = 1100;
    static constexpr int railWidth = 64;
    static constexpr int sidebarMinimumWidth = 260;
    static constexpr int sidebarIdealWidth = 320;
    static constexpr int sidebarMaximumWidth = 420;
    static constexpr int libraryPanelWidth = 320;

    struct Builders {
        /// The sidebar; the flag is true for the copy inside the library panel.
        std::function<QWidget *(bool insideLibraryPanel)> sidebar;
        std::function<QWidget *()> rail;
        std::function<QWidget *()> detail;
    };

    WorkspaceNavigationLayout(WorkspaceLibraryPresentation &library, ColumnVisibility columnVisibility,
                              const Builders &builders, QWidget *parent = nullptr);

    ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    /// The caller's own change of its setting.
    void setColumnVisibility(ColumnVisibility visibility);

    bool isCompact() const { return m_isCompact; }
    /// True in the rail presentation (compact, or the user hid the sidebar).
    bool isRailShown() const;

    /// "Toggle sidebar" (Ctrl+Alt+S) for the window's toolbar and View menu.
    QAction *toggleSidebarAction() const { return m_toggleAction; }
    /// In a compact window pins or closes the panel; in a wide one closes the panel and flips the columns.
    void toggleSidebar();

    QWidget *sidebarColumn() const { return m_sidebar; }
    QWidget *rail() const { return m_railColumn; }
    QWidget *detail() const { return m_detail; }
    /// The floating panel's content (the sidebar built for the panel); null until first shown.
    QWidget *libraryPanel() const;
    /// The layer above the detail that holds the tap catcher and the panel.
    QWidget *libraryOverlay() const;

Q_SIGNALS:
    /// Only `toggleSidebar` emits it: the caller stores the new value.
    void columnVisibilityChanged(ColumnVisibility visibility);
    void isCompactChanged(bool isCompact);
    void presentationChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyPresentation();

    WorkspaceLibraryPresentation &m_library;
    ColumnVisibility m_columnVisibility;
    Builders m_builders;
    bool m_isCompact = false;
    bool m_measured = false;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_detailColumn = nullptr;
    QWidget *m_railColumn = nullptr;
    QWidget *m_detail = nullptr;
    LibraryOverlay *m_overlay = nullptr;
    QAction *m_toggleAction = nullptr;
};

} // namespace quendel
