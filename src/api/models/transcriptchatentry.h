#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// One message of a transcript's chat history as the service stores it.
struct TranscriptChatEntry {
    QString role;
    QString text;
    std::optional<QString> time;

    bool operator==(const TranscriptChatEntry &) const = default;

    /// Never fails on a field; fails only when `object` is not an object.
    static TranscriptChatEntry decode(const JsonObject &object);
};

} // namespace quendel
