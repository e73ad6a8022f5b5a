/*
 * Lays out a narrow column of buttons that act on the shared shell state and its library
 * presentation. Clicks go straight to those objects, and their change signals come back to
 * showSelection, so the rail keeps no selection of its own. Hovering over the library button is
 * reported separately through an event filter.
 */
#include "ui/navigation/workspaceiconrail.h"

#include "core/localizedtext.h"
#include "ui/navigation/workspaceaccountbutton.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/shell/workspacerailbutton.h"

#include <QEvent>
#include <QVBoxLayout>

namespace quendel {

WorkspaceIconRail::WorkspaceIconRail(WorkspaceShellState &state, const std::function<QWidget *()> &makeSwitcher,
                                     QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("iconRail"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);

    m_search = new WorkspaceRailButton(
        localizedText(QStringLiteral("workspace.search_anything.short"), QStringLiteral("Search anything")),
        QStringLiteral("magnifyingglass"), false, false);
    m_ask = new WorkspaceRailButton(QStringLiteral("Ask Quendel"), QStringLiteral("sparkles"), false, true);
    m_library = new WorkspaceRailButton(localizedText(QStringLiteral("workspace.library"), QStringLiteral("Library")),
                                        QStringLiteral("text.justify.left"), false, false);
    m_library->setAccessibleDescription(localizedText(
        QStringLiteral("workspace.library.reveal_hint"),
        QStringLiteral("Hover to browse transcripts and collections, or click to keep the library open.")));
    // Enter and Leave events go to the button itself, so the rail has to watch it to learn of
    // hovering.
    m_library->installEventFilter(this);
    m_search->setObjectName(QStringLiteral("railSearchButton"));
    m_ask->setObjectName(QStringLiteral("railAskButton"));
    m_library->setObjectName(QStringLiteral("railLibraryButton"));
    for (QWidget *item : {static_cast<QWidget *>(m_search), static_cast<QWidget *>(m_ask), static_cast<QWidget *>(m_library)})
        column->addWidget(item, 0, Qt::AlignHCenter);
    // The stretch takes the spare height and pushes the switcher and the account button to the
    // bottom.
    column->addStretch(1);
    // The factory is called just once, here, and is not kept. An empty function leaves the rail
    // without a switcher.
    if (makeSwitcher)
        column->addWidget(makeSwitcher(), 0, Qt::AlignHCenter);
    m_account = new WorkspaceAccountButton(state);
    column->addWidget(m_account, 0, Qt::AlignHCenter);

    WorkspaceLibraryPresentation &library = state.library();
    connect(m_search, &QAbstractButton::clicked, &state, &WorkspaceShellState::openCommandPalette);
    connect(m_ask, &QAbstractButton::clicked, &state, &WorkspaceShellState::showAsk);
    connect(m_library, &QAbstractButton::clicked, &library, &WorkspaceLibraryPresentation::togglePinned);
    connect(&state, &WorkspaceShellState::sidebarSelectionChanged, this, &WorkspaceIconRail::showSelection);
    connect(&library, &WorkspaceLibraryPresentation::isPresentedChanged, this, &WorkspaceIconRail::showSelection);
    // The signals report only later changes, so the initial selection is read here.
    showSelection();
}

// Reads both flags afresh whichever signal arrived. They are independent, so an open library does
// not by itself clear the Ask button.
void WorkspaceIconRail::showSelection()
{
    m_ask->setSelected(m_state.isAskSelected());
    m_library->setSelected(m_state.library().isPresented());
}

bool WorkspaceIconRail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_library) {
        if (event->type() == QEvent::Enter)
            m_state.library().setTriggerHovered(true);
        else if (event->type() == QEvent::Leave)
            m_state.library().setTriggerHovered(false);
    }
    // Nothing is consumed, so the button still receives its own Enter and Leave events.
    return false;
}

} // namespace quendel
