/*
 * Turns the service's JSON into workspace values and chooses the texts shown for them. Decoding
 * starts from default-constructed values, so a field missing from the JSON ends as its default or
 * as an empty optional. The display texts are computed on demand from the decoded kind, role and
 * name.
 */
#include "session/quendelworkspace.h"

#include "api/json/jsonobject.h"
#include "api/json/lenientdecoding.h"
#include "core/localizedtext.h"

namespace quendel {

QString workspaceRoleTitle(WorkspaceRole role)
{
    switch (role) {
    case WorkspaceRole::Owner: return localizedText(QStringLiteral("workspace.role.owner"), QStringLiteral("Owner"));
    case WorkspaceRole::Admin: return localizedText(QStringLiteral("workspace.role.admin"), QStringLiteral("Admin"));
    case WorkspaceRole::Member: return localizedText(QStringLiteral("workspace.role.member"), QStringLiteral("Member"));
    // There is no default label, so a compiler that checks switches can point out a role added
    // later. `Unknown` has its own key but the same English text as `Member`.
    case WorkspaceRole::Unknown: break;
    }
    return localizedText(QStringLiteral("workspace.role.unknown"), QStringLiteral("Member"));
}

QuendelWorkspace QuendelWorkspace::decode(const JsonObject &object)
{
    QuendelWorkspace workspace;
    // String comparison is case-sensitive, so lower case makes "AB-1" and "ab-1" the same
    // workspace. A missing uuid becomes an empty string.
    workspace.uuid = object.optionalString("uuid").value_or(QString()).toLower();
    if (const auto type = object.value("type"))
        workspace.type = workspaceKindFromJson(*type);
    workspace.name = object.optionalString("name").value_or(QString());
    workspace.dataRegion = decodeLenientString(object, "dataRegion");
    workspace.ownerUserUUID = decodeLenientString(object, "ownerUserUUID");
    if (const auto role = object.value("role"))
        workspace.role = workspaceRoleFromJson(*role);
    workspace.memberCount = decodeLenientInt(object, "memberCount").value_or(1);
    workspace.createdAt = decodeLenientDate(object, "createdAt");
    workspace.updatedAt = decodeLenientDate(object, "updatedAt");
    return workspace;
}

QString QuendelWorkspace::displayName() const
{
    const QString trimmed = name.trimmed();
    // A name of spaces only counts as blank. `Unknown` kinds share the personal fallback below.
    if (!trimmed.isEmpty())
        return trimmed;
    if (type == WorkspaceKind::Organization)
        return localizedText(QStringLiteral("workspace.organization"), QStringLiteral("Organization Workspace"));
    return localizedText(QStringLiteral("workspace.personal"), QStringLiteral("Personal Workspace"));
}

WorkspaceListResponse WorkspaceListResponse::decode(const JsonObject &object)
{
    WorkspaceListResponse response;
    // A reply without the array gives an empty list, not an error.
    if (const auto list = object.optionalArray("workspaces"))
        response.workspaces = decodeObjectList<QuendelWorkspace>(*list);
    response.organizationMembershipLimit = object.optionalInt("organizationMembershipLimit");
    response.organizationMembershipCount = object.optionalInt("organizationMembershipCount");
    response.canCreateOrganization = object.optionalBool("canCreateOrganization");
    return response;
}

} // namespace quendel
