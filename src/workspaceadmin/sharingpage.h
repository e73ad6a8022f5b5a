#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

namespace quendel::sharingpage {

/// The default for all personal collections and one row per personal collection, each action
/// sent for the personal workspace. `organizationName` is the workspace's display name.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input, const QString &organizationName);

WorkspaceAdminAction changeDefaultAction(const WorkspaceAdminPageInput &input, const QString &organizationName);
WorkspaceAdminAction changeCollectionAction(const WorkspaceAdminPageInput &input, const QString &organizationName,
                                            const WorkspaceAdminJSON &collection);
WorkspaceAdminAction useDefaultAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &collection);

} // namespace quendel::sharingpage
