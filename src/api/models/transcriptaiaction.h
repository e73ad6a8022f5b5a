#pragma once

#include "api/json/jsonvalue.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The AI outputs of a transcript; the raw value is the last path segment of GET transcript/<id>/<kind>.
enum class TranscriptAIAction { Notes, FollowUp, Outline, ActionItems };

/// Notes, FollowUp, Outline, ActionItems, in this order.
const QList<TranscriptAIAction> &allTranscriptAIActions();
/// "notes", "follow_up", "outline" or "action_items"; also the action's identifier.
QString transcriptAIActionRawValue(TranscriptAIAction action);
/// The action with exactly this raw value (case-sensitive), else nothing.
std::optional<TranscriptAIAction> transcriptAIActionFromRawValue(const QString &text);
/// Reads a JSON string holding a raw value; anything else fails.
TranscriptAIAction transcriptAIActionFromJson(const JsonValue &value);

} // namespace quendel
