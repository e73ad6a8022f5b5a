#pragma once

#include "settings/settingswindow.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace quendel {

/// Creates the settings window once and shows it on request. What the window shows comes from
/// `makeContent`, which the application installs at start-up; each show after the window was
/// closed builds the content afresh.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget *()>;

    /// The process-wide controller, created on first use and kept for the life of the process.
    static SettingsWindowController &shared();

    explicit SettingsWindowController(QObject *parent = nullptr);
    ~SettingsWindowController() override;

    void setMakeContent(ContentFactory makeContent);
    bool hasMakeContent() const { return bool(m_makeContent); }

    /// Shows the window, creating it on first use; does nothing without `makeContent`. A visible
    /// window keeps its content, size and place, turns to the pane stored under
    /// "settings.selectedPane" and comes to the front.
    void show();

    /// Absent until the first show.
    SettingsWindow *window() const { return m_window; }

private:
    ContentFactory m_makeContent;
    QPointer<SettingsWindow> m_window;
};

} // namespace quendel
