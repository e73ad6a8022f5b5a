#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>
#include <string_view>

namespace quendel {

/// Whether a workspace is the user's own or a team's; any other value the service sends is `Unknown`.
enum class WorkspaceKind { Personal, Organization, Unknown };

/// "personal", "organization" or "unknown".
QString workspaceKindRawValue(WorkspaceKind kind);
/// The exact text "personal" or "organization" gives that kind; any other value, text or not, `Unknown`.
WorkspaceKind workspaceKindFromJson(const JsonValue &value);
/// Absent or null gives nothing; every other value reads as a kind, so this never fails.
std::optional<WorkspaceKind> decodeWorkspaceKind(const JsonObject &object, std::string_view key);

} // namespace quendel
