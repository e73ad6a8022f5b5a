#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

namespace quendel::automationpage {

/// Effective Settings, Organization Defaults (owners and admins) and Your Overrides, each as six
/// value rows, with the edit and clearing actions.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input);

/// "Use organization default" for an inherited null, else "On" or "Off".
QString switchText(const WorkspaceAdminJSON &value, bool inheriting);
QString reviewModeText(const QString &mode, bool inheriting);
WorkspaceAdminAction editAction(const WorkspaceAdminPageInput &input, bool ownOverrides);
WorkspaceAdminAction useOrganizationDefaultsAction(const WorkspaceAdminPageInput &input);

} // namespace quendel::automationpage
