#pragma once

#include "settings/settingstab.h"

#include <QWidget>

class QListWidget;

namespace quendel {

/// The settings window's sidebar: the brand header, then one row per pane. A pane is always
/// selected: clearing the selection keeps the previous one.
class SettingsSidebar : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSidebar(SettingsTab selectedTab, QWidget *parent = nullptr);

    SettingsTab selectedTab() const { return m_selected; }
    void setSelectedTab(SettingsTab tab);
    QListWidget *list() const { return m_list; }

signals:
    void selectedTabChanged(quendel::SettingsTab tab);

private:
    void followListSelection();

    SettingsTab m_selected;
    QListWidget *m_list;
};

} // namespace quendel
