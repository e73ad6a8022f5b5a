#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>
#include <string_view>

namespace quendel {

/// The user's role in a workspace; any other value the service sends is `Unknown`.
enum class WorkspaceRole { Owner, Admin, Member, Unknown };

/// "owner", "admin", "member" or "unknown".
QString workspaceRoleRawValue(WorkspaceRole role);
/// The exact text "owner", "admin" or "member" gives that role; any other value, text or not, `Unknown`.
WorkspaceRole workspaceRoleFromJson(const JsonValue &value);
/// Absent or null gives nothing; every other value reads as a role, so this never fails.
std::optional<WorkspaceRole> decodeWorkspaceRole(const JsonObject &object, std::string_view key);

} // namespace quendel
