/*
 * Checks, without a session or widgets, the rule that orders workspaces in the switcher and the
 * height of its popover. The comparison is tested both through sortWorkspacesInPlace() on a whole
 * list and directly on pairs, where ties can be seen. Small helpers build the entries and reduce a
 * sorted list to its uuids.
 */
#include "account/workspaceswitcherorder.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

QuendelWorkspace workspace(WorkspaceKind kind, const QString &name, const QString &uuid)
{
    QuendelWorkspace made;
    made.type = kind;
    made.name = name;
    made.uuid = uuid;
    return made;
}

// Uuids and not names, because two of the entries below are both called "Acme".
QStringList uuids(const QList<QuendelWorkspace> &workspaces)
{
    QStringList listed;
    for (const QuendelWorkspace &entry : workspaces)
        listed.append(entry.uuid);
    return listed;
}

TEST(WorkspaceSwitcherOrder, SortsPersonalFirstThenByNameAsFilesThenByUuid)
{
    const auto org = WorkspaceKind::Organization;
    // Each rule decides some pair: Zeta leads as the personal one despite its name, alpha falls
    // between Acme and Beta because case is ignored, Team 9 precedes Team 10 because digits
    // compare as numbers, and the two Acmes fall back to their uuids.
    QList<QuendelWorkspace> workspaces{
        workspace(org, QStringLiteral("Team 10"), QStringLiteral("t10")),
        workspace(org, QStringLiteral("Beta"), QStringLiteral("beta")),
        workspace(org, QStringLiteral("Acme"), QStringLiteral("acme-b")),
        workspace(org, QStringLiteral("   "), QStringLiteral("blank")),
        workspace(WorkspaceKind::Personal, QStringLiteral("Zeta"), QStringLiteral("zeta")),
        workspace(org, QStringLiteral("Team 9"), QStringLiteral("t9")),
        workspace(org, QStringLiteral("alpha"), QStringLiteral("alpha")),
        workspace(org, QStringLiteral("Acme"), QStringLiteral("acme-a")),
        workspace(org, QStringLiteral("Nobody"), QStringLiteral("n")),
    };

    sortWorkspacesInPlace(workspaces);

    // The blank name sorts as "Organization Workspace": after "Nobody", before "Team 9".
    EXPECT_EQ(uuids(workspaces), (QStringList{QStringLiteral("zeta"), QStringLiteral("acme-a"), QStringLiteral("acme-b"),
                                              QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("n"),
                                              QStringLiteral("blank"), QStringLiteral("t9"), QStringLiteral("t10")}));
}

TEST(WorkspaceSwitcherOrder, EqualEntriesKeepTheStoreOrderAndNeverComeBeforeThemselves)
{
    const QuendelWorkspace first = workspace(WorkspaceKind::Organization, QStringLiteral("Same"), QStringLiteral("x"));
    QuendelWorkspace second = first;
    second.memberCount = 7; // same uuid and name: equal for the order, told apart here
    QList<QuendelWorkspace> workspaces{first, second};

    sortWorkspacesInPlace(workspaces);

    // False in both directions means equal. A comparison that put an entry before itself would
    // break the strict weak ordering that the standard sorts require.
    EXPECT_FALSE(workspaceSwitcherOrder(first, second));
    EXPECT_FALSE(workspaceSwitcherOrder(second, first));
    EXPECT_EQ(workspaces.value(1).memberCount, 7);
    // Uuids compare by character code: upper case before lower case.
    EXPECT_TRUE(workspaceSwitcherOrder(workspace(WorkspaceKind::Organization, QStringLiteral("Same"), QStringLiteral("B")),
                                       workspace(WorkspaceKind::Organization, QStringLiteral("same"), QStringLiteral("a"))));
}

TEST(WorkspaceSwitcherOrder, PopoverHeightGrowsWithTheListBetweenItsBounds)
{
    // A row adds 38 to a base of 102: 1 gives 140 and 6 give 330. No rows would give 102 and is
    // raised to 104; 7 would give 368 and is held at 360.
    const QList<std::pair<qsizetype, int>> cases{{0, 104}, {1, 140}, {6, 330}, {7, 360}, {50, 360}};
    for (const auto &[count, height] : cases)
        EXPECT_EQ(workspaceSwitcherPopoverHeight(count), height) << count << " workspaces";
}

} // namespace
