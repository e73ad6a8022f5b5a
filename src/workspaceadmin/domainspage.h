#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

namespace quendel::domainspage {

/// Add Domain and one row per domain claim with its status, TXT record (selectable) and auto-join.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input);

WorkspaceAdminAction addDomainAction(const WorkspaceAdminPageInput &input);
WorkspaceAdminAction verifyAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim);
WorkspaceAdminAction newTxtValueAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim);
WorkspaceAdminAction changeAutojoinAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim);
WorkspaceAdminAction removeDomainAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &claim);

} // namespace quendel::domainspage
