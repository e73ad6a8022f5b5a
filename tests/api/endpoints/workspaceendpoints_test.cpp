/*
 * Checks that fetching member overrides puts the workspace it is given in both path and header,
 * whatever the context has selected, and refuses one that cannot form a path segment.
 */
#include "api/apierror.h"
#include "api/endpoints/workspaceendpoints.h"
#include "endpointtestsupport.h"
#include "standin/demoroutes.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class WorkspaceEndpointsTest : public EndpointTest {};

TEST_F(WorkspaceEndpointsTest, MemberOverridesNameTheirWorkspaceWhateverIsSelected)
{
    server.on("GET", "/v1/workspaces/{id}/member-overrides", fixtureReply(QStringLiteral("workspace_member_overrides.json")));

    // Runs once with another workspace selected and once with none. The header must read "team 2"
    // both times, unescaped, while the path carries team%202.
    for (const std::optional<QString> &selected : {std::optional<QString>(QStringLiteral("team-1")), std::optional<QString>()}) {
        context.organization = selected;
        const WorkspaceAutomationSettingsResponse reply = await(fetchWorkspaceMemberOverrides(*client, QStringLiteral("team 2")));
        EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/v1/workspaces/team%202/member-overrides"));
        EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team 2"));
        EXPECT_EQ(reply.overrides.autoTranslate, true);
        EXPECT_EQ(reply.overrides.translationLanguage, std::nullopt);
        EXPECT_FALSE(reply.inherited.autoTranslate);
    }
}

TEST_F(WorkspaceEndpointsTest, AWorkspaceThatCannotBeASegmentIsNeverSent)
{
    // Both are refused by the call itself, before anything is awaited: ".." would climb a level
    // and "" would leave an empty segment.
    for (const QString &workspace : {QStringLiteral(".."), QStringLiteral("")})
        EXPECT_THROW(fetchWorkspaceMemberOverrides(*client, workspace), APIError);
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
