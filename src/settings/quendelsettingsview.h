#pragma once

#include "settings/settingstab.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedWidget;

namespace quendel {

class SettingsDetailHeader;
class SettingsSidebar;

/// The settings root view: the pane sidebar on its background, then the selected pane under its
/// header. The selected pane is kept in the settings under "settings.selectedPane", where other
/// windows may set it before showing the settings.
class QuendelSettingsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString selectedPaneKey = QStringLiteral("settings.selectedPane");
    static constexpr QSize contentSize{840, 620};
    static constexpr int sidebarWidth = 208;

    /// Builds the workspace pane's content when that pane is first shown.
    using PaneFactory = std::function<QWidget *(QWidget *parent)>;

    explicit QuendelSettingsView(PaneFactory makeWorkspacePane = {}, QWidget *parent = nullptr);

    /// Switches to the pane stored under "settings.selectedPane", which another window may have
    /// set while this one was open.
    void showStoredPane();

    SettingsSidebar *sidebar() const { return m_sidebar; }
    SettingsDetailHeader *detailHeader() const { return m_header; }
    /// The workspace pane's content once built.
    QWidget *workspacePane() const { return m_workspacePane; }

private:
    void showTab(SettingsTab tab);

    SettingsSidebar *m_sidebar = nullptr;
    SettingsDetailHeader *m_header = nullptr;
    QWidget *m_detail = nullptr;
    PaneFactory m_makeWorkspacePane;
    QPointer<QWidget> m_workspacePane;
};

} // namespace quendel
