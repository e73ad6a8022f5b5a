/*
 * Keeps one settings window and decides on each request whether to fill it anew or only bring it
 * forward. The content factory must be installed before show() has any effect.
 */
#include "settings/settingswindowcontroller.h"

#include "settings/quendelsettingsview.h"
#include "settings/settingswindow.h"

namespace quendel {

SettingsWindowController &SettingsWindowController::shared()
{
    static auto *controller = new SettingsWindowController;
    return *controller;
}

SettingsWindowController::SettingsWindowController(QObject *parent)
    : QObject(parent)
{
}

SettingsWindowController::~SettingsWindowController()
{
    // The window is created without a parent, so nothing else deletes it; the QPointer is null if
    // it is already gone, which delete accepts.
    delete m_window;
}

void SettingsWindowController::setMakeContent(ContentFactory makeContent)
{
    m_makeContent = std::move(makeContent);
}

void SettingsWindowController::show()
{
    if (!m_makeContent)
        return;
    if (!m_window)
        m_window = new SettingsWindow;
    if (!m_window->isVisible()) {
        // Content comes first because setContent() sizes the window, and the placing that follows
        // needs that size.
        m_window->setContent(m_makeContent());
        m_window->restoreOrCenter();
    } else if (auto *view = qobject_cast<QuendelSettingsView *>(m_window->content())) {
        // Asked for a pane (Manage Workspaces, the HUD's Recording Settings…) while open.
        view->showStoredPane();
    }
    m_window->show();
    // show() does nothing for a window that is already visible, so raising and activating are
    // separate steps.
    m_window->raise();
    m_window->activateWindow();
}

} // namespace quendel
