#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <optional>

namespace quendel {

/// What a transcript action does.
enum class TranscriptAction { Rename, Archive, Delete, Star, Unstar };

/// "rename", "archive", "delete", "star" or "unstar".
QString transcriptActionRawValue(TranscriptAction action);
/// The action with exactly this raw value, else nothing.
std::optional<TranscriptAction> transcriptActionFromRawValue(const QString &text);

/// The body of a transcript action; `headline` is the new title of a rename.
struct TranscriptActionRequest {
    TranscriptAction action = TranscriptAction::Rename;
    std::optional<QString> headline;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
