#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

namespace quendel::peoplepage {

/// The People page: the members with Change Role and Remove Member where the viewer may act, and
/// for owners and admins the invitations with Invite Member, Resend and Revoke.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input);

WorkspaceAdminAction changeRoleAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &member);
WorkspaceAdminAction removeMemberAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &member);
WorkspaceAdminAction inviteMemberAction(const WorkspaceAdminPageInput &input);
WorkspaceAdminAction resendInvitationAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &invitation);
WorkspaceAdminAction revokeInvitationAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &invitation);

} // namespace quendel::peoplepage
