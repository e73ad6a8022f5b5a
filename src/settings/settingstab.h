#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The panes of the settings window, in sidebar order.
enum class SettingsTab { Account, Preferences, Workspace, Region, Connections, Calendar, Billing };

namespace settingstab {

/// Every pane, in sidebar order.
const QList<SettingsTab> &allTabs();
/// "account", "preferences", … as stored under "settings.selectedPane".
QString rawValue(SettingsTab tab);
std::optional<SettingsTab> fromRawValue(const QString &text);
/// The localized title ("settings.tab.<raw value>").
QString title(SettingsTab tab);
/// The symbol the sidebar shows beside the title.
QString symbolName(SettingsTab tab);

} // namespace settingstab

} // namespace quendel
