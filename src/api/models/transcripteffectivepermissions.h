#pragma once

#include "api/json/jsonobject.h"

namespace quendel {

/// What the signed-in user may do with a transcript; a flag the service leaves out is not granted.
struct TranscriptEffectivePermissions {
    bool view = false;
    bool edit = false;
    bool remove = false; // "delete"
    bool move = false;
    bool translate = false;
    bool summarize = false;
    bool chat = false;
    bool rate = false;
    bool exportTranscript = false; // "export"
    bool report = false;

    bool operator==(const TranscriptEffectivePermissions &) const = default;

    /// Each flag is a lenient Bool; fails only when `object` is not an object.
    static TranscriptEffectivePermissions decode(const JsonObject &object);
};

} // namespace quendel
