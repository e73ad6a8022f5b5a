#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

namespace quendel::trashpage {

/// The 30-day note and one row per trashed item with Restore and Delete Permanently, unless the
/// item is being purged.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input);

WorkspaceAdminAction restoreAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &item);
WorkspaceAdminAction deletePermanentlyAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &item);

} // namespace quendel::trashpage
