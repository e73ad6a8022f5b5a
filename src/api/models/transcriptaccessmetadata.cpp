/*
 * Gathers a transcript's ownership, sharing and permission data from keys that sit directly on the
 * transcript object. `decode` fills whatever it finds, `hasAccessInfo` judges whether that is
 * enough to count, and `decodeIfPresent` joins the two. `transcriptKeys` repeats the keys for
 * readers that must name them in advance, so it has to change together with `decode`.
 */
#include "api/models/transcriptaccessmetadata.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

bool TranscriptAccessMetadata::hasAccessInfo() const
{
    // Tests presence, not content. Names, role and workspace type do not count: a transcript with
    // only a role and an owner name gives false.
    return workspaceUUID || ownerUserUUID || createdByUserUUID || sharingSource || effectivePermissions;
}

const std::vector<std::string_view> &TranscriptAccessMetadata::transcriptKeys()
{
    // Built once, on first use. A key that `decode` reads but that is missing here would not reach
    // the cursor decoding of a transcript detail.
    static const std::vector<std::string_view> keys{
        "workspaceUUID",      "workspaceType",           "workspaceName", "ownerUserUUID",
        "createdByUserUUID",  "creatorDisplayName",      "ownerDisplayName", "collectionWorkspaceUUID",
        "sharingSource",      "role",                    "effectivePermissions"};
    return keys;
}

TranscriptAccessMetadata TranscriptAccessMetadata::decode(const JsonObject &transcript)
{
    TranscriptAccessMetadata access;
    access.workspaceUUID = decodeLenientString(transcript, "workspaceUUID");
    access.workspaceType = decodeWorkspaceKind(transcript, "workspaceType");
    access.workspaceName = decodeLenientString(transcript, "workspaceName");
    access.ownerUserUUID = decodeLenientString(transcript, "ownerUserUUID");
    access.createdByUserUUID = decodeLenientString(transcript, "createdByUserUUID");
    access.creatorDisplayName = decodeLenientString(transcript, "creatorDisplayName");
    access.ownerDisplayName = decodeLenientString(transcript, "ownerDisplayName");
    access.collectionWorkspaceUUID = decodeLenientString(transcript, "collectionWorkspaceUUID");
    access.sharingSource = decodeLenientString(transcript, "sharingSource");
    access.role = decodeWorkspaceRole(transcript, "role");
    access.effectivePermissions =
        decodeOptionalRecord<TranscriptEffectivePermissions>(transcript, "effectivePermissions");
    return access;
}

std::optional<TranscriptAccessMetadata> TranscriptAccessMetadata::decodeIfPresent(const JsonObject &transcript)
{
    TranscriptAccessMetadata access = decode(transcript);
    if (!access.hasAccessInfo())
        return std::nullopt;
    return access;
}

} // namespace quendel
