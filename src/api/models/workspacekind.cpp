#include "api/models/workspacekind.h"

namespace quendel {

QString workspaceKindRawValue(WorkspaceKind kind)
{
    switch (kind) {
    case WorkspaceKind::Personal:
        return QStringLiteral("personal");
    case WorkspaceKind::Organization:
        return QStringLiteral("organization");
    case WorkspaceKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

WorkspaceKind workspaceKindFromJson(const JsonValue &value)
{
    const auto text = value.tolerantString();
    if (text == QStringLiteral("personal"))
        return WorkspaceKind::Personal;
    if (text == QStringLiteral("organization"))
        return WorkspaceKind::Organization;
    return WorkspaceKind::Unknown;
}

std::optional<WorkspaceKind> decodeWorkspaceKind(const JsonObject &object, std::string_view key)
{
    const auto value = object.value(key);
    if (!value || value->isNull())
        return std::nullopt;
    return workspaceKindFromJson(*value);
}

} // namespace quendel
