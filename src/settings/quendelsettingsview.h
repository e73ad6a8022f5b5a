#pragma once

#include "settings/settingstab.h"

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

    /// Builds the body of `tab` below its header, or null when it has none yet.
    using PaneContentFactory = std::function<QWidget *(SettingsTab tab, QWidget *parent)>;

    explicit QuendelSettingsView(PaneContentFactory paneContent = {}, QWidget *parent = nullptr);

    /// Switches to the pane stored under "settings.selectedPane", which another window may have
    /// set while this one was open.
    void showStoredPane();

    SettingsSidebar *sidebar() const { return m_sidebar; }
    SettingsDetailHeader *detailHeader() const { return m_header; }

private:
    void showTab(SettingsTab tab);

    SettingsSidebar *m_sidebar = nullptr;
    PaneContentFactory m_paneContent;
    SettingsDetailHeader *m_header = nullptr;
    QWidget *m_pane = nullptr;
    QWidget *m_detail = nullptr;
};

} // namespace quendel
