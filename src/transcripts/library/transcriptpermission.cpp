#include "transcripts/library/transcriptpermission.h"

namespace quendel {

bool grantsPermission(const std::optional<TranscriptAccessMetadata> &access, TranscriptPermission permission)
{
    if (!access || !access->effectivePermissions)
        return true;
    return (*access->effectivePermissions).*permission;
}

} // namespace quendel
