/*
 * Stacks a search trigger, the library list and, outside the floating panel, a footer into one
 * sidebar. The widgets keep no state of their own here: search clicks go straight to the shared
 * WorkspaceShellState, and the list comes from the SidebarLibraryContent passed in.
 */
#include "ui/navigation/workspacesidebarcolumn.h"

#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/navigation/sidebarlibrarycontent.h"
#include "ui/navigation/workspaceaccountbutton.h"
#include "ui/navigation/workspacesearchtrigger.h"
#include "ui/navigation/workspaceshellstate.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace quendel {

WorkspaceSidebarColumn::WorkspaceSidebarColumn(WorkspaceShellState &state, SidebarLibraryContent &content,
                                               bool insideLibraryPanel, const std::function<QWidget *()> &makeSwitcher,
                                               QWidget *parent)
    : WorkspaceSidebarBackground(parent)
{
    // The docked sidebar and the panel's copy can exist in one window, so their object names
    // differ.
    setObjectName(insideLibraryPanel ? QStringLiteral("panelSidebarColumn") : QStringLiteral("sidebarColumn"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    auto *search = new WorkspaceSearchTrigger;
    search->setObjectName(QStringLiteral("sidebarSearchButton"));
    m_searchButton = search;
    connect(search, &QAbstractButton::clicked, &state, &WorkspaceShellState::openCommandPalette);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 4);
    searchRow->addWidget(search);
    stack->addLayout(searchRow);

    m_list = content.makeList();
    m_list->setParent(this);
    // The list has the only stretch, so it takes the spare height and the footer stays at the
    // bottom.
    stack->addWidget(m_list, 1);

    if (!insideLibraryPanel) {
        m_footer = new QWidget;
        m_footer->setObjectName(QStringLiteral("sidebarFooter"));
        auto *footer = new QHBoxLayout(m_footer);
        footer->setContentsMargins(16, 8, 16, 12);
        footer->setSpacing(8);
        // Calling an empty std::function would throw. The stretch put in its place keeps the
        // account button at the trailing edge.
        if (makeSwitcher)
            footer->addWidget(makeSwitcher(), 1);
        else
            footer->addStretch(1);
        footer->addWidget(new WorkspaceAccountButton(state));
        stack->addWidget(m_footer);
    }
}

} // namespace quendel
