#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

namespace quendel::generalpage {

/// The General page: Name, Your role, Storage region; Rename Workspace for the owner; Transfer
/// Ownership and Delete Organization for the owner, Leave Organization for anyone else.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input);

WorkspaceAdminAction renameWorkspaceAction(const WorkspaceAdminPageInput &input);
WorkspaceAdminAction transferOwnershipAction(const WorkspaceAdminPageInput &input);
WorkspaceAdminAction deleteOrganizationAction(const WorkspaceAdminPageInput &input);
WorkspaceAdminAction leaveOrganizationAction(const WorkspaceAdminPageInput &input);

} // namespace quendel::generalpage
