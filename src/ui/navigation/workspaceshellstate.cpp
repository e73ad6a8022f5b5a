/*
 * Holds the window state that several views share and tells them about changes. Each setter
 * ignores an equal value, then stores the new one before it emits, so slots read the current state
 * and views that write back the same value cause no signal loop. The two actions close the library
 * panel first and then go through those setters.
 */
#include "ui/navigation/workspaceshellstate.h"

#include "ui/navigation/workspacelibrarypresentation.h"

namespace quendel {

WorkspaceShellState::WorkspaceShellState(WorkspaceLibraryPresentation &library, QObject *parent)
    : QObject(parent)
    , m_library(library)
{
}

void WorkspaceShellState::setSidebarSelection(std::optional<SidebarSelection> selection)
{
    if (m_sidebarSelection == selection)
        return;
    m_sidebarSelection = std::move(selection);
    Q_EMIT sidebarSelectionChanged();
}

void WorkspaceShellState::setCommandPalettePresented(bool presented)
{
    if (m_commandPalettePresented == presented)
        return;
    m_commandPalettePresented = presented;
    Q_EMIT isCommandPalettePresentedChanged(presented);
}

void WorkspaceShellState::setRecentExpanded(bool expanded)
{
    if (m_recentExpanded == expanded)
        return;
    m_recentExpanded = expanded;
    Q_EMIT isRecentExpandedChanged(expanded);
}

void WorkspaceShellState::setUserMenuPresented(bool presented)
{
    if (m_userMenuPresented == presented)
        return;
    m_userMenuPresented = presented;
    Q_EMIT isUserMenuPresentedChanged(presented);
}

void WorkspaceShellState::setAccountUser(std::optional<UserProfile> user)
{
    if (m_accountUser == user)
        return;
    m_accountUser = std::move(user);
    Q_EMIT accountUserChanged();
}

void WorkspaceShellState::openCommandPalette()
{
    m_library.close();
    setCommandPalettePresented(true);
}

void WorkspaceShellState::showAsk()
{
    m_library.close();
    // If the assistant is already selected this emits nothing, yet the panel has still been closed
    // above.
    setSidebarSelection(SidebarSelection::ask());
}

} // namespace quendel
