#include "ui/navigation/workspacecommands.h"

#include "core/localizedtext.h"
#include "ui/design/menuemptying.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <QWidget>

namespace quendel {

QKeySequence WorkspaceCommands::sidebarShortcut()
{
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S);
}

WorkspaceCommands::WorkspaceCommands(QObject *parent)
    : QObject(parent)
{
    m_search = new QAction(localizedText(QStringLiteral("workspace.command_palette"), QStringLiteral("Search and Commands…")), this);
    m_search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    m_find = new QAction(localizedText(QStringLiteral("transcript.find"), QStringLiteral("Find in Transcript…")), this);
    m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    for (QAction *action : {m_search, m_find})
        action->setShortcutContext(Qt::ApplicationShortcut);
    m_transcriptMenu = new QMenu(localizedText(QStringLiteral("menu.transcript"), QStringLiteral("&Transcript")));
    m_viewMenu = new QMenu(localizedText(QStringLiteral("menu.view"), QStringLiteral("&View")));
    m_toggleSidebar = m_viewMenu->addAction(QString());
    m_toggleSidebar->setObjectName(QStringLiteral("toggleSidebarMenuAction"));

    // Each action reads the front window's value at the moment it fires.
    connect(m_search, &QAction::triggered, this, [this] {
        if (const auto *values = frontValues(); values && values->workspaceSearchAction)
            values->workspaceSearchAction();
    });
    connect(m_find, &QAction::triggered, this, [this] {
        if (const auto *values = frontValues(); values && values->transcriptFindAction)
            values->transcriptFindAction();
    });
    connect(m_toggleSidebar, &QAction::triggered, this, [this] {
        if (const auto *values = frontValues(); values && values->toggleSidebar)
            values->toggleSidebar();
        refresh();
    });
    connect(m_transcriptMenu, &QMenu::aboutToShow, this, &WorkspaceCommands::fillTranscriptMenu);
    connect(m_viewMenu, &QMenu::aboutToShow, this, &WorkspaceCommands::refresh);
    // The commands follow the front window, not the focus inside it: an opening menu moves the
    // focus, and the menu is not to be touched for that.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &WorkspaceCommands::refresh);
    refresh();
}

WorkspaceCommands::~WorkspaceCommands()
{
    delete m_transcriptMenu;
    delete m_viewMenu;
}

void WorkspaceCommands::publish(QWidget *window, WorkspaceFocusedValues values)
{
    if (!m_published.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { withdraw(window); });
    m_published[window] = std::move(values);
    refresh();
}

void WorkspaceCommands::withdraw(QWidget *window)
{
    if (m_published.erase(window) == 0)
        return;
    disconnect(window, &QObject::destroyed, this, nullptr);
    // The open menu's items would call a window that is gone: the menu closes first.
    if (window == m_transcriptMenuSource) {
        m_transcriptMenu->hide();
        emptyTranscriptMenu();
    }
    refresh();
}

const WorkspaceFocusedValues *WorkspaceCommands::frontValues() const
{
    QWidget *front = QApplication::activeWindow();
    const auto found = front ? m_published.find(front) : m_published.end();
    return found == m_published.end() ? nullptr : &found->second;
}

void WorkspaceCommands::refresh()
{
    const WorkspaceFocusedValues *values = frontValues();
    m_search->setEnabled(values && values->workspaceSearchAction);
    m_find->setEnabled(values && values->transcriptFindAction);
    m_toggleSidebar->setEnabled(values && values->toggleSidebar);
    const bool sidebarShown = values && values->isSidebarShown && values->isSidebarShown();
    // After the tab the menu shows the shortcut of the window's own toggle.
    m_toggleSidebar->setText((sidebarShown ? localizedText(QStringLiteral("workspace.sidebar.hide"), QStringLiteral("Hide Sidebar"))
                                           : localizedText(QStringLiteral("workspace.sidebar.show"), QStringLiteral("Show Sidebar")))
                             + QLatin1Char('\t') + sidebarShortcut().toString(QKeySequence::NativeText));
    // A hidden menu lets go of the items of a window no longer in front; a shown one keeps them
    // until it closes (the next opening fills it again).
    if (m_transcriptMenuSource && m_transcriptMenuSource != QApplication::activeWindow() && !m_transcriptMenu->isVisible())
        emptyTranscriptMenu();
}

void WorkspaceCommands::fillTranscriptMenu()
{
    if (m_transcriptMenu->isVisible())
        return;
    emptyTranscriptMenu();
    // Without a window manager no window may be active after a sheet closes: the menu then serves the
    // window whose menu bar opens it (an empty menu would not open at all).
    QWidget *source = QApplication::activeWindow();
    if (!m_published.contains(source)) {
        for (QObject *holder : m_transcriptMenu->menuAction()->associatedObjects()) {
            auto *bar = qobject_cast<QMenuBar *>(holder);
            if (bar && bar->activeAction() == m_transcriptMenu->menuAction())
                source = bar->window();
        }
    }
    const auto found = m_published.find(source);
    if (found == m_published.end() || !found->second.workspaceTranscriptMenu)
        return;
    m_transcriptMenuSource = source;
    found->second.workspaceTranscriptMenu(m_transcriptMenu);
}

void WorkspaceCommands::emptyTranscriptMenu()
{
    m_transcriptMenuSource = nullptr;
    emptyMenu(*m_transcriptMenu);
}

} // namespace quendel
