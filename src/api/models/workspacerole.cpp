#include "api/models/workspacerole.h"

namespace quendel {

QString workspaceRoleRawValue(WorkspaceRole role)
{
    switch (role) {
    case WorkspaceRole::Owner:
        return QStringLiteral("owner");
    case WorkspaceRole::Admin:
        return QStringLiteral("admin");
    case WorkspaceRole::Member:
        return QStringLiteral("member");
    case WorkspaceRole::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

WorkspaceRole workspaceRoleFromJson(const JsonValue &value)
{
    const auto text = value.tolerantString();
    if (text == QStringLiteral("owner"))
        return WorkspaceRole::Owner;
    if (text == QStringLiteral("admin"))
        return WorkspaceRole::Admin;
    if (text == QStringLiteral("member"))
        return WorkspaceRole::Member;
    return WorkspaceRole::Unknown;
}

std::optional<WorkspaceRole> decodeWorkspaceRole(const JsonObject &object, std::string_view key)
{
    const auto value = object.value(key);
    if (!value || value->isNull())
        return std::nullopt;
    return workspaceRoleFromJson(*value);
}

} // namespace quendel
