#pragma once

#include "api/models/workspacekind.h"
#include "api/models/workspacerole.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

class JsonObject;
class JsonValue;

/// The localized title of a role ("Owner", "Admin", "Member"; an unknown role is a member).
QString workspaceRoleTitle(WorkspaceRole role);

/// One workspace the user can work in, as the service describes it. Identified by `uuid` (lower
/// case); compared over all of its fields.
struct QuendelWorkspace {
    QString uuid;
    WorkspaceKind type = WorkspaceKind::Unknown;
    QString name;
    std::optional<QString> dataRegion;
    std::optional<QString> ownerUserUUID;
    WorkspaceRole role = WorkspaceRole::Unknown;
    qint64 memberCount = 1;
    /// Seconds since 1970.
    std::optional<double> createdAt;
    std::optional<double> updatedAt;

    /// Fails only when "uuid" or "name" holds something other than a string; everything else falls back.
    static QuendelWorkspace decode(const JsonObject &object);

    /// The trimmed name, or "Organization Workspace" / "Personal Workspace" by kind when it is blank.
    QString displayName() const;

    bool operator==(const QuendelWorkspace &other) const = default;
};

/// The reply of GET "workspaces".
struct WorkspaceListResponse {
    QList<QuendelWorkspace> workspaces;
    std::optional<qint64> organizationMembershipLimit;
    std::optional<qint64> organizationMembershipCount;
    std::optional<bool> canCreateOrganization;

    static WorkspaceListResponse decode(const JsonObject &object);
};

} // namespace quendel
