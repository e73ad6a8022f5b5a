#pragma once

#include "api/models/userprofile.h"

#include <QObject>
#include <QString>
#include <optional>

namespace quendel {

class WorkspaceLibraryPresentation;

/// The main window's choice in the sidebar.
struct SidebarSelection {
    enum class Kind { Collection, Transcript, Ask, Calendar, AllTranscripts, Favourites };
    Kind kind;
    /// The collection's uuid or the transcript's identifier; empty for the other kinds.
    QString id;

    static SidebarSelection ask() { return {Kind::Ask, {}}; }
    bool operator==(const SidebarSelection &) const = default;
};

/// The window state that the rail, the sidebar column and the account button share: the sidebar
/// selection, whether the command palette, the recent list and the account menu are shown, and the
/// signed-in user. One per main window, which owns it and reacts to its changes.
class WorkspaceShellState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCommandPalettePresented READ isCommandPalettePresented WRITE setCommandPalettePresented NOTIFY isCommandPalettePresentedChanged)
    Q_PROPERTY(bool isRecentExpanded READ isRecentExpanded WRITE setRecentExpanded NOTIFY isRecentExpandedChanged)
    Q_PROPERTY(bool isUserMenuPresented READ isUserMenuPresented WRITE setUserMenuPresented NOTIFY isUserMenuPresentedChanged)
public:
    explicit WorkspaceShellState(WorkspaceLibraryPresentation &library, QObject *parent = nullptr);

    WorkspaceLibraryPresentation &library() const { return m_library; }

    std::optional<SidebarSelection> sidebarSelection() const { return m_sidebarSelection; }
    void setSidebarSelection(std::optional<SidebarSelection> selection);
    bool isAskSelected() const { return m_sidebarSelection == SidebarSelection::ask(); }

    bool isCommandPalettePresented() const { return m_commandPalettePresented; }
    void setCommandPalettePresented(bool presented);
    bool isRecentExpanded() const { return m_recentExpanded; }
    void setRecentExpanded(bool expanded);
    bool isUserMenuPresented() const { return m_userMenuPresented; }
    void setUserMenuPresented(bool presented);

    /// The signed-in user, absent until the account has loaded (or when loading failed).
    const std::optional<UserProfile> &accountUser() const { return m_accountUser; }
    void setAccountUser(std::optional<UserProfile> user);

    /// Closes the library panel, then shows the command palette.
    void openCommandPalette();
    /// Closes the library panel, then selects the assistant.
    void showAsk();
    void toggleUserMenu() { setUserMenuPresented(!m_userMenuPresented); }

Q_SIGNALS:
    void sidebarSelectionChanged();
    void isCommandPalettePresentedChanged(bool presented);
    void isRecentExpandedChanged(bool expanded);
    void isUserMenuPresentedChanged(bool presented);
    void accountUserChanged();

private:
    WorkspaceLibraryPresentation &m_library;
    std::optional<SidebarSelection> m_sidebarSelection = SidebarSelection::ask();
    bool m_commandPalettePresented = false;
    bool m_recentExpanded = true;
    bool m_userMenuPresented = false;
    std::optional<UserProfile> m_accountUser;
};

} // namespace quendel
