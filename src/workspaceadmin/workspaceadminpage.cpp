/*
 * Keeps one table with the raw value, subtitle and symbol of each administration page, and finds a
 * page's texts by using its enum value as the index. Titles and subtitles are localized on each
 * call, while raw values and symbols come out as written. A second list fixes the order in which
 * pages are searched and listed. The role rule then filters that list for a given workspace.
 */
#include "workspaceadmin/workspaceadminpage.h"

#include "core/localizedtext.h"

namespace quendel::workspaceadminpage {

namespace {

struct PageFacts {
    const char *rawValue;
    const char *subtitle;
    const char *symbol;
};

// Rows stand in enum order because the page's number is the index: Sharing is 3 and finds
// "Collection Sharing". A page added to the enum needs its row at the same position here and an
// entry in allPages().
constexpr PageFacts facts[] = {
    {"General", "Name, storage region, and membership", "gearshape"},
    {"People", "Members, roles, and invitations", "person.2"},
    {"Automation", "Translation and summary preferences", "slider.horizontal.3"},
    {"Collection Sharing", "Share personal collections with this organization", "folder.badge.person.crop"},
    {"Verified Domains", "Domain verification and automatic joining", "checkmark.shield"},
    {"Audit History", "Activity and changes in this organization", "clock.arrow.circlepath"},
    {"Trash", "Restore or permanently delete content", "trash"},
    {"Plan and Usage", "Subscription, seats, and usage", "creditcard"},
};

const PageFacts &factsOf(WorkspaceAdminPage page)
{
    return facts[int(page)];
}

} // namespace

const std::array<WorkspaceAdminPage, 8> &allPages()
{
    static const std::array<WorkspaceAdminPage, 8> pages{
        WorkspaceAdminPage::General, WorkspaceAdminPage::People,  WorkspaceAdminPage::Automation,
        WorkspaceAdminPage::Sharing, WorkspaceAdminPage::Domains, WorkspaceAdminPage::Audit,
        WorkspaceAdminPage::Trash,   WorkspaceAdminPage::Billing,
    };
    return pages;
}

QString rawValue(WorkspaceAdminPage page)
{
    return QString::fromLatin1(factsOf(page).rawValue);
}

// Compares with the untranslated value, so the result does not depend on the language, and case
// counts: "people" finds nothing.
std::optional<WorkspaceAdminPage> fromRawValue(const QString &text)
{
    for (WorkspaceAdminPage page : allPages()) {
        if (rawValue(page) == text)
            return page;
    }
    return std::nullopt;
}

QString title(WorkspaceAdminPage page)
{
    // The raw value doubles as the localization key, so rewording it changes both the title lookup
    // and what fromRawValue() accepts.
    return localizedEnglishText(factsOf(page).rawValue);
}

QString subtitle(WorkspaceAdminPage page)
{
    return localizedEnglishText(factsOf(page).subtitle);
}

QString symbol(WorkspaceAdminPage page)
{
    return QString::fromLatin1(factsOf(page).symbol);
}

bool requiresManager(WorkspaceAdminPage page)
{
    return page == WorkspaceAdminPage::Domains || page == WorkspaceAdminPage::Audit || page == WorkspaceAdminPage::Trash;
}

QList<WorkspaceAdminPage> visiblePages(const QuendelWorkspace &workspace)
{
    // The personal workspace is settled before the role is looked at, so even its owner gets the
    // one page.
    if (workspace.type == WorkspaceKind::Personal)
        return {WorkspaceAdminPage::Billing};
    const bool manager = workspace.role == WorkspaceRole::Owner || workspace.role == WorkspaceRole::Admin;
    QList<WorkspaceAdminPage> pages;
    for (WorkspaceAdminPage page : allPages()) {
        if (!requiresManager(page) || manager)
            pages.append(page);
    }
    return pages;
}

} // namespace quendel::workspaceadminpage
