#pragma once

#include <QObject>

class QAction;
class QMainWindow;

namespace quendel {

/// The menu bar of a main window: its commands are application-wide (settings, recording,
/// updates), so every main window carries the same ones.
class ApplicationMenus : public QObject {
    Q_OBJECT
public:
    explicit ApplicationMenus(QMainWindow &window);

    /// "Settings…", Ctrl+,: shows the settings window.
    QAction *settingsAction() const { return m_settings; }
    /// "Check for Updates…": disabled while a recording or its HUD holds updates back.
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }

private:
    QAction *m_settings = nullptr;
    QAction *m_checkForUpdates = nullptr;
};

} // namespace quendel
