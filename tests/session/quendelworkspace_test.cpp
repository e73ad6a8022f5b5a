/*
 * Decodes small JSON samples into workspace and automation-settings models and checks where
 * decoding is lenient and where it fails. Descriptive fields fall back to a default when their
 * value does not fit, while a wrong type in a strict field makes the whole response throw
 * DecodingError. The workspace() helper sends a single object through the list response, so the
 * tests use the same path as a full reply.
 */
#include "session/quendelworkspace.h"
#include "api/models/workspaceautomationsettings.h"

#include "api/json/jsonparser.h"
#include "core/error.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

// Expects the text of exactly one JSON object and wraps it in a list. A DecodingError passes
// through to the calling test.
QuendelWorkspace workspace(const char *json)
{
    return decodeJson<WorkspaceListResponse>(QByteArray(R"({"workspaces":[)") + json + "]}").workspaces.first();
}

} // namespace

TEST(QuendelWorkspace, DecodesLenientlyWithItsDefaults)
{
    const QuendelWorkspace team = workspace(R"({"uuid":"ABC-DEF","type":"organization","name":"  Team  "})");
    // The uuid is lower-cased while decoding, but the name keeps its spaces and is trimmed only by
    // displayName().
    EXPECT_EQ(team.uuid, QStringLiteral("abc-def"));
    EXPECT_EQ(team.type, WorkspaceKind::Organization);
    EXPECT_EQ(team.name, QStringLiteral("  Team  "));
    EXPECT_EQ(team.role, WorkspaceRole::Unknown);
    EXPECT_EQ(team.memberCount, 1);
    EXPECT_EQ(team.displayName(), QStringLiteral("Team"));
    EXPECT_EQ(workspaceRoleTitle(team.role), QStringLiteral("Member"));

    const QuendelWorkspace full = workspace(
        R"({"uuid":"p","type":"personal","name":"Me","data_region":"eu","ownerUserUUID":"U-1","role":"owner",)"
        R"("member_count":"12","created_at":"2024-05-01","updated_at":1714521600000})");
    // The count arrives as the string "12" and is still read as a number. Unlike uuid,
    // ownerUserUUID keeps its case.
    EXPECT_EQ(full.dataRegion, QStringLiteral("eu"));
    EXPECT_EQ(full.ownerUserUUID, QStringLiteral("U-1"));
    EXPECT_EQ(full.role, WorkspaceRole::Owner);
    EXPECT_EQ(full.memberCount, 12);
    // Both timestamps mean the same moment in seconds: the bare date counts as midnight UTC, and
    // the number 1714521600000 is taken as milliseconds and becomes 1714521600.
    const double midnight = double(QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00Z"), Qt::ISODate).toSecsSinceEpoch());
    EXPECT_EQ(full.createdAt, midnight);
    EXPECT_EQ(full.updatedAt, 1714521600.0);
}

TEST(QuendelWorkspace, KindsRolesAndCountsThatDoNotMatchFallBack)
{
    struct Case {
        const char *json;
        WorkspaceKind kind;
        WorkspaceRole role;
        qint64 memberCount;
    };
    // Kinds and roles match by exact case, so "ADMIN" is Unknown while "admin" is Admin. A
    // fractional count is cut, 2.9 to 2, and an unreadable or absent one becomes 1.
    const QList<Case> cases = {
        {R"({"type":"Organization","role":"ADMIN","member_count":2.9})", WorkspaceKind::Unknown, WorkspaceRole::Unknown, 2},
        {R"({"type":1,"role":"admin","member_count":"x"})", WorkspaceKind::Unknown, WorkspaceRole::Admin, 1},
        {R"({"type":null,"role":"member"})", WorkspaceKind::Unknown, WorkspaceRole::Member, 1},
        {R"({"type":"unknown","role":""})", WorkspaceKind::Unknown, WorkspaceRole::Unknown, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QuendelWorkspace decoded = workspace(c.json);
        EXPECT_EQ(decoded.type, c.kind);
        EXPECT_EQ(decoded.role, c.role);
        EXPECT_EQ(decoded.memberCount, c.memberCount);
        EXPECT_EQ(decoded.uuid, QString());
    }
    // A name that is blank after trimming counts as missing, and the title then comes from the
    // kind. An unknown kind is titled like a personal workspace.
    EXPECT_EQ(workspace(R"({"type":"organization","name":" "})").displayName(), QStringLiteral("Organization Workspace"));
    EXPECT_EQ(workspace(R"({"type":"unknown"})").displayName(), QStringLiteral("Personal Workspace"));
}

TEST(WorkspaceListResponse, FailsAsAWholeOnlyForTheStrictFields)
{
    EXPECT_TRUE(decodeJson<WorkspaceListResponse>("{}").workspaces.isEmpty());
    EXPECT_TRUE(decodeJson<WorkspaceListResponse>(R"({"workspaces":null})").workspaces.isEmpty());
    const auto counts = decodeJson<WorkspaceListResponse>(
        R"({"organization_membership_limit":3,"organization_membership_count":1,"can_create_organization":false})");
    EXPECT_EQ(counts.organizationMembershipLimit, 3);
    EXPECT_EQ(counts.organizationMembershipCount, 1);
    EXPECT_EQ(counts.canCreateOrganization, false);
    // One bad element fails the entire list. The membership limit rejects the string "3", although
    // a workspace's member_count accepts "12".
    for (const char *bad : {R"({"workspaces":[{"uuid":5}]})", R"({"workspaces":[{"name":[]}]})",
                            R"({"workspaces":{}})", R"({"organization_membership_limit":"3"})",
                            R"({"can_create_organization":1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(decodeJson<WorkspaceListResponse>(QByteArray(bad)), DecodingError);
    }
}

TEST(WorkspaceAutomationSettings, NestedValuesNeverFailButKeysAreRequired)
{
    const auto settings = decodeJson<WorkspaceAutomationSettingsResponse>(
        R"({"workspaceUUID":"w","defaults":{},"overrides":{"auto_translate":"yes"},)"
        R"("effective":{"translation_language":"de","auto_summary":1},"inherited":{}})");
    EXPECT_EQ(settings.workspaceUUID, QStringLiteral("w"));
    EXPECT_EQ(settings.defaults, WorkspaceAutomationValues{});
    // An override that was not sent stays empty, whereas a missing effective value becomes a plain
    // false. The string "yes" and the number 1 both read as true.
    EXPECT_EQ(settings.overrides, (WorkspaceAutomationOverrides{std::nullopt, true, std::nullopt}));
    EXPECT_EQ(settings.effective, (WorkspaceAutomationValues{QStringLiteral("de"), false, true}));
    EXPECT_EQ(settings.inherited, WorkspaceAutomationInheritance{});
    // The samples lack overrides, spell workspaceUUID differently, and give defaults as an array
    // instead of an object.
    for (const char *bad : {R"({"workspaceUUID":"w","defaults":{},"effective":{},"inherited":{}})",
                            R"({"workspace_uuid":"w","defaults":{},"overrides":{},"effective":{},"inherited":{}})",
                            R"({"workspaceUUID":"w","defaults":[],"overrides":{},"effective":{},"inherited":{}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(decodeJson<WorkspaceAutomationSettingsResponse>(QByteArray(bad)), DecodingError);
    }
}
