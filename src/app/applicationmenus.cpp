#include "app/applicationmenus.h"

#include "core/localizedtext.h"
#include "settings/settingswindowcontroller.h"
#include "updates/updatermanager.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

namespace quendel {

ApplicationMenus::ApplicationMenus(QMainWindow &window)
    : QObject(&window)
{
    QMenu *file = window.menuBar()->addMenu(localizedText(QStringLiteral("menu.file"), QStringLiteral("&File")));
    m_settings = file->addAction(localizedText(QStringLiteral("settings.title_ellipsis"), QStringLiteral("Settings…")));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, []() { SettingsWindowController::shared().show(); });
    file->addSeparator();
    QAction *quit = file->addAction(localizedText(QStringLiteral("menu.quit"), QStringLiteral("Quit")));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    QMenu *help = window.menuBar()->addMenu(localizedText(QStringLiteral("menu.help"), QStringLiteral("&Help")));
    m_checkForUpdates = help->addAction(
        localizedText(QStringLiteral("updater.check_for_updates_menu"), QStringLiteral("Check for Updates…")));
    UpdaterManager &updater = UpdaterManager::shared();
    const auto followBlock = [this, &updater]() {
        m_checkForUpdates->setEnabled(!updater.isUpdateCheckBlockedByRecording());
    };
    followBlock();
    connect(&updater, &UpdaterManager::updateCheckBlockedByRecordingChanged, this, followBlock);
    connect(m_checkForUpdates, &QAction::triggered, &updater, &UpdaterManager::checkForUpdates);
}

} // namespace quendel
