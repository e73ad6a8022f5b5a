#pragma once

#include "api/models/transcripteffectivepermissions.h"
#include "api/models/workspacekind.h"
#include "api/models/workspacerole.h"

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace quendel {

/// Where a transcript lives, who owns and created it, how it was shared, and what the user may do.
/// Read from the transcript object's own keys, not from a nested object.
struct TranscriptAccessMetadata {
    std::optional<QString> workspaceUUID;
    std::optional<WorkspaceKind> workspaceType;
    std::optional<QString> workspaceName;
    std::optional<QString> ownerUserUUID;
    std::optional<QString> createdByUserUUID;
    std::optional<QString> creatorDisplayName;
    std::optional<QString> ownerDisplayName;
    std::optional<QString> collectionWorkspaceUUID;
    /// Compared with "workspace" and "shared_collection".
    std::optional<QString> sharingSource;
    std::optional<WorkspaceRole> role;
    std::optional<TranscriptEffectivePermissions> effectivePermissions;

    /// True when the workspace, owner, creator, sharing source or permissions are known.
    bool hasAccessInfo() const;

    bool operator==(const TranscriptAccessMetadata &) const = default;

    /// Fails only when "effectivePermissions" holds something other than an object or null.
    static TranscriptAccessMetadata decode(const JsonObject &transcript);
    /// The metadata when `hasAccessInfo()`, else nothing.
    static std::optional<TranscriptAccessMetadata> decodeIfPresent(const JsonObject &transcript);
    /// The keys of the transcript object that `decode` reads.
    static const std::vector<std::string_view> &transcriptKeys();
};

} // namespace quendel
