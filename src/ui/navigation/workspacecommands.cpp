#include "ui/navigation/workspacecommands.h"

#include "core/localizedtext.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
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
    connect(m_transcriptMenu, &QMenu::aboutToShow, this, &WorkspaceCommands::refresh);
    connect(m_viewMenu, &QMenu::aboutToShow, this, &WorkspaceCommands::refresh);
    connect(qApp, &QApplication::focusChanged, this, &WorkspaceCommands::refresh);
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
    m_transcriptMenu->clear();
    if (values && values->workspaceTranscriptMenu)
        values->workspaceTranscriptMenu(m_transcriptMenu);
}

} // namespace quendel
