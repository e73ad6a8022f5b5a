// The General and People pages as builders: which rows, buttons and actions each viewer gets.

#include "workspaceadmin/domainspage.h"
#include "workspaceadmin/generalpage.h"
#include "workspaceadmin/peoplepage.h"
#include "workspaceadmin/workspaceadminaction.h"

#include "pagetesting.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

const QString w = QStringLiteral("w-1");


WorkspaceAdminPageInput input(const char *role, const char *members, const char *invitations = nullptr, bool locked = false)
{
    WorkspaceAdminPageInput result;
    result.role = QString::fromLatin1(role);
    result.workspaceID = w;
    result.locked = locked;
    result.data.insert(QStringLiteral("workspace"),
                       json(R"({"uuid":"w-1","name":"Acme","data_region":"eu"})"));
    result.data.insert(QStringLiteral("members"), json(members));
    if (invitations)
        result.data.insert(QStringLiteral("invitations"), json(invitations));
    return result;
}

const char *threeMembers = R"([{"user_uuid":"o","first_name":"Olga","role":"owner","email":"o@x"},
                               {"user_uuid":"a","first_name":"Abe","role":"admin","email":"a@x"},
                               {"user_uuid":"m","first_name":"","last_name":"","role":"member","email":"m@x"}])";

} // namespace

TEST(GeneralPageTest, ViewersAndMembersDecideTheControls)
{
    struct Case {
        const char *role;
        const char *members;
        bool locked;
        QStringList buttons;
        QStringList enabled;
    };
    const Case cases[] = {
        {"owner", R"([{"user_uuid":"o","role":"owner"}])", false,
         strings({"Rename Workspace", "Transfer Ownership", "Delete Organization"}), strings({"Rename Workspace", "Delete Organization"})},
        {"owner", threeMembers, false, strings({"Rename Workspace", "Transfer Ownership", "Delete Organization"}),
         strings({"Rename Workspace", "Transfer Ownership", "Delete Organization"})},
        {"owner", threeMembers, true, strings({"Rename Workspace", "Transfer Ownership", "Delete Organization"}),
         strings({"Rename Workspace", "Transfer Ownership"})},
        {"admin", threeMembers, false, strings({"Leave Organization"}), strings({"Leave Organization"})},
        {"admin", threeMembers, true, strings({"Leave Organization"}), {}},
        {"Owner", threeMembers, false, strings({"Leave Organization"}), strings({"Leave Organization"})},
        {"member", "null", false, strings({"Leave Organization"}), strings({"Leave Organization"})},
    };
    for (const Case &c : cases) {
        const auto content = generalpage::build(input(c.role, c.members, nullptr, c.locked));
        EXPECT_EQ(buttonTitles(content), c.buttons) << c.role << c.members;
        EXPECT_EQ(buttonTitles(content, true), c.enabled) << c.role << c.members << c.locked;
    }
    EXPECT_EQ(labelledValues(generalpage::build(input("admin", threeMembers)).first()),
              strings({"Name=Acme", "Your role=Admin", "Storage region=EU"}));
}

TEST(GeneralPageTest, ActionsCarryTheirRequestsAndChoices)
{
    const auto owner = input("owner", threeMembers);
    const WorkspaceAdminAction transfer = generalpage::transferOwnershipAction(owner);
    EXPECT_EQ(transfer.path, QStringLiteral("workspaces/w-1/transfer-ownership"));
    ASSERT_EQ(transfer.fields.size(), 1);
    EXPECT_EQ(transfer.fields.first().choices,
              choices({{"", "Choose a member"}, {"a", "Abe"}, {"m", "m@x"}}));
    EXPECT_FALSE(workspaceadminform::canSubmit(transfer, values({{"new_owner_user_uuid", QString()}}), {}));
    EXPECT_EQ(WorkspaceAdminJSON::encode(workspaceadminform::requestBody(transfer, values({{"new_owner_user_uuid", QStringLiteral("a")}}), {})),
              QByteArray(R"({"new_owner_user_uuid":"a"})"));

    const WorkspaceAdminAction rename = generalpage::renameWorkspaceAction(owner);
    EXPECT_EQ(rename.method, QByteArray("PATCH"));
    EXPECT_EQ(rename.fields.first().value, QStringLiteral("Acme"));
    EXPECT_TRUE(workspaceadminform::canSubmit(rename, values({{"name", QString(120, QLatin1Char('n'))}}), {}));
    EXPECT_FALSE(workspaceadminform::canSubmit(rename, values({{"name", QString(121, QLatin1Char('n'))}}), {}));

    const WorkspaceAdminAction remove = generalpage::deleteOrganizationAction(owner);
    EXPECT_EQ(remove.method, QByteArray("DELETE"));
    EXPECT_TRUE(remove.destructive && remove.destinationChanges);
    EXPECT_TRUE(workspaceadminform::canSubmit(remove, {}, QStringLiteral("W-1")));
    EXPECT_EQ(WorkspaceAdminJSON::encode(workspaceadminform::requestBody(remove, {}, QStringLiteral("W-1"))),
              QByteArray(R"({"confirmation":"W-1"})"));

    const WorkspaceAdminAction leave = generalpage::leaveOrganizationAction(input("admin", threeMembers));
    EXPECT_EQ(leave.path, QStringLiteral("workspaces/w-1/leave"));
    EXPECT_TRUE(leave.destinationChanges);
}

TEST(PeoplePageTest, ViewersAndEntriesDecideTheButtons)
{
    const char *invitations = R"([{"uuid":"i1","email":"p@x","role":"member","status":"pending"},
                                  {"uuid":"i2","email":"e@x","role":"admin","status":"expired"},
                                  {"uuid":"i3","email":"q@x","role":"member","status":"expired"},
                                  {"uuid":"i4","email":"a@x","role":"member","status":"accepted"},
                                  {"email":"nameless@x","role":"member","status":"pending"}])";
    struct Case {
        const char *role;
        bool locked;
        QStringList buttons;
        QStringList enabled;
        int sections;
    };
    const Case cases[] = {
        {"owner", false,
         strings({"Change Role@a", "Remove Member@a", "Change Role@m", "Remove Member@m", "Invite Member", "Resend@i1",
                  "Revoke@i1", "Resend@i2", "Revoke@i2", "Resend@i3", "Revoke@i3"}),
         strings({"Change Role@a", "Remove Member@a", "Change Role@m", "Remove Member@m", "Invite Member", "Resend@i1",
                  "Revoke@i1", "Resend@i2", "Revoke@i2", "Resend@i3", "Revoke@i3"}),
         2},
        {"owner", true,
         strings({"Change Role@a", "Remove Member@a", "Change Role@m", "Remove Member@m", "Invite Member", "Resend@i1",
                  "Revoke@i1", "Resend@i2", "Revoke@i2", "Resend@i3", "Revoke@i3"}),
         strings({"Change Role@a", "Change Role@m", "Invite Member", "Resend@i1", "Revoke@i1", "Resend@i2", "Revoke@i2",
                  "Resend@i3", "Revoke@i3"}),
         2},
        {"admin", false, strings({"Remove Member@m", "Invite Member", "Resend@i1", "Revoke@i1", "Resend@i3", "Revoke@i3"}),
         strings({"Remove Member@m", "Invite Member", "Resend@i1", "Revoke@i1", "Resend@i3", "Revoke@i3"}), 2},
        {"member", false, {}, {}, 1},
    };
    for (const Case &c : cases) {
        const auto content = peoplepage::build(input(c.role, threeMembers, invitations, c.locked));
        EXPECT_EQ(content.size(), c.sections) << c.role;
        EXPECT_EQ(buttonTitles(content), c.buttons) << c.role << c.locked;
        EXPECT_EQ(buttonTitles(content, true), c.enabled) << c.role << c.locked;
    }
    const auto owner = peoplepage::build(input("owner", threeMembers, invitations));
    EXPECT_EQ(owner.first().rows.at(2).title, QStringLiteral("m@x"));
    EXPECT_EQ(owner.first().rows.at(2).captions, QStringList{QStringLiteral("m@x · Member")});
    EXPECT_EQ(owner.at(1).rows.at(1).captions, QStringList{QStringLiteral("Admin · Expired")});
}

TEST(PeoplePageTest, NoInvitationsReadsTheSameEmptyOrAbsent)
{
    for (const char *invitations : {"[]", "null", static_cast<const char *>(nullptr)}) {
        const auto content = peoplepage::build(input("admin", threeMembers, invitations));
        ASSERT_EQ(content.size(), 2);
        EXPECT_EQ(content.at(1).notes, QStringList{QStringLiteral("No invitations")});
        EXPECT_TRUE(content.at(1).rows.isEmpty());
    }
}

TEST(PeoplePageTest, ActionsCarryTheirRequestsAndRoleChoices)
{
    const auto owner = input("owner", threeMembers);
    const WorkspaceAdminJSON member = json(R"({"user_uuid":"m","role":"member","email":"m@x"})");
    const WorkspaceAdminAction change = peoplepage::changeRoleAction(owner, member);
    EXPECT_EQ(change.method + ' ' + change.path.toUtf8(), QByteArray("PATCH workspaces/w-1/members/m"));
    EXPECT_EQ(WorkspaceAdminJSON::encode(workspaceadminform::requestBody(change, values({{"role", change.fields.first().value}}), {})),
              QByteArray(R"({"role":"member"})"));
    const WorkspaceAdminAction remove = peoplepage::removeMemberAction(owner, member);
    EXPECT_EQ(remove.method + ' ' + remove.path.toUtf8(), QByteArray("DELETE workspaces/w-1/members/m"));
    EXPECT_TRUE(remove.destinationChanges);

    const auto roleChoices = [](const WorkspaceAdminAction &action) { return action.fields.last().choices; };
    EXPECT_EQ(roleChoices(peoplepage::inviteMemberAction(owner)),
              choices({{"member", "Member"}, {"admin", "Admin"}}));
    const WorkspaceAdminAction adminInvite = peoplepage::inviteMemberAction(input("admin", threeMembers));
    EXPECT_EQ(roleChoices(adminInvite), choices({{"member", "Member"}}));
    EXPECT_EQ(adminInvite.fields.last().value, QStringLiteral("member"));
    EXPECT_EQ(adminInvite.path, QStringLiteral("workspaces/w-1/invitations"));

    const WorkspaceAdminJSON invitation = json(R"({"uuid":"i/1","email":"p@x"})");
    EXPECT_EQ(peoplepage::resendInvitationAction(owner, invitation).path, QStringLiteral("workspaces/w-1/invitations/i%2F1/resend"));
    EXPECT_EQ(peoplepage::revokeInvitationAction(owner, invitation).method, QByteArray("DELETE"));
}

TEST(PagedListTest, ListsShowAPageAtATimeAndSayWhenTheServiceSentMore)
{
    const auto many = [](int count) {
        WorkspaceAdminJSON::Elements entries;
        for (int index = 0; index < count; ++index)
            entries.push_back(json(QByteArray(R"({"uuid":"e)" + QByteArray::number(index)
                                              + R"(","email":"x@x","role":"member","status":"pending","domain":"d"})").constData()));
        return WorkspaceAdminJSON::array(entries);
    };
    using Build = WorkspaceAdminPageContent (*)(const WorkspaceAdminPageInput &);
    struct Case {
        const char *key;
        Build build;
        int section;
        int held;
        int shown; // 0: as first shown
        bool truncated;
        int rows;
        bool more;
        const char *note;
    };
    const char *memberNote = "Only the first 1,000 members are listed here.";
    const Case cases[] = {
        {"members", peoplepage::build, 0, 3, 0, false, 3, false, nullptr},
        {"members", peoplepage::build, 0, 50, 0, false, 50, false, nullptr},
        {"members", peoplepage::build, 0, 51, 0, false, 50, true, nullptr},
        {"members", peoplepage::build, 0, 120, 100, false, 100, true, nullptr},
        {"members", peoplepage::build, 0, 120, 150, false, 120, false, nullptr},
        {"members", peoplepage::build, 0, 1000, 0, true, 50, true, memberNote},
        {"invitations", peoplepage::build, 1, 1000, 1000, true, 1000, false, "Only the first 1,000 invitations are listed here."},
        {"domains", domainspage::build, 0, 75, 0, false, 50, true, nullptr},
        {"domains", domainspage::build, 0, 1000, 0, true, 50, true, "Only the first 1,000 domains are listed here."},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(std::string(test.key) + " " + std::to_string(test.held) + " shown " + std::to_string(test.shown));
        WorkspaceAdminPageInput paged = input("owner", threeMembers, "[]");
        paged.data.insert(QLatin1String(test.key), many(test.held));
        if (test.shown)
            paged.shownRows.insert(QLatin1String(test.key), test.shown);
        if (test.truncated)
            paged.truncatedLists.insert(QLatin1String(test.key));
        const WorkspaceAdminPageSection section = test.build(paged).at(test.section);
        EXPECT_EQ(section.list, QLatin1String(test.key));
        ASSERT_EQ(section.rows.size(), test.rows);
        EXPECT_EQ(section.rows.last().id, QStringLiteral("e") + QString::number(test.rows - 1)) << "the first entries, in order";
        EXPECT_EQ(section.moreRows, test.more);
        EXPECT_EQ(section.notes.contains(QString::fromUtf8(test.note ? test.note : "")), test.note != nullptr);
    }
}
