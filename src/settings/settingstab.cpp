#include "settings/settingstab.h"

#include "core/localizedtext.h"

#include <array>

namespace quendel::settingstab {

namespace {

struct TabEntry {
    SettingsTab tab;
    const char *raw;
    const char *english;
    const char *symbol;
};

constexpr std::array<TabEntry, 7> entries{{
    {SettingsTab::Account, "account", "Account", "person.crop.circle"},
    {SettingsTab::Preferences, "preferences", "Preferences", "slider.horizontal.3"},
    {SettingsTab::Workspace, "workspace", "Workspace", "building.2"},
    {SettingsTab::Region, "region", "Region", "globe"},
    {SettingsTab::Connections, "connections", "Connections", "link"},
    {SettingsTab::Calendar, "calendar", "Calendar", "calendar"},
    {SettingsTab::Billing, "billing", "Billing", "creditcard"},
}};

const TabEntry &entry(SettingsTab tab)
{
    return entries[static_cast<size_t>(tab)];
}

} // namespace

const QList<SettingsTab> &allTabs()
{
    static const QList<SettingsTab> tabs = [] {
        QList<SettingsTab> list;
        for (const TabEntry &item : entries)
            list.append(item.tab);
        return list;
    }();
    return tabs;
}

QString rawValue(SettingsTab tab)
{
    return QString::fromLatin1(entry(tab).raw);
}

std::optional<SettingsTab> fromRawValue(const QString &text)
{
    for (const TabEntry &item : entries) {
        if (text == QLatin1String(item.raw))
            return item.tab;
    }
    return std::nullopt;
}

QString title(SettingsTab tab)
{
    return localizedText(QStringLiteral("settings.tab.") + rawValue(tab), QString::fromLatin1(entry(tab).english));
}

QString symbolName(SettingsTab tab)
{
    return QString::fromLatin1(entry(tab).symbol);
}

} // namespace quendel::settingstab
