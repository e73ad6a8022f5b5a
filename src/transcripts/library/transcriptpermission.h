#pragma once

#include "api/models/transcriptaccessmetadata.h"

#include <optional>

namespace quendel {

/// One right the service grants on a transcript.
using TranscriptPermission = bool TranscriptEffectivePermissions::*;

/// A transcript grants `permission` unless its access facts say so explicitly: absent facts, or
/// facts without effective permissions, allow.
bool grantsPermission(const std::optional<TranscriptAccessMetadata> &access, TranscriptPermission permission);

} // namespace quendel
