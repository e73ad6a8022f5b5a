/*
 * Ties the AI actions to their raw values through one table, which also supplies the list of all
 * actions and the reading from JSON.
 */
#include "api/models/transcriptaiaction.h"

#include "api/models/rawvaluejson.h"

namespace quendel {

namespace {

// Row order matters, as `allTranscriptAIActions` takes its order from here.
constexpr RawValueTable<TranscriptAIAction, 4> actions{{{
    {TranscriptAIAction::Notes, "notes"},
    {TranscriptAIAction::FollowUp, "follow_up"},
    {TranscriptAIAction::Outline, "outline"},
    {TranscriptAIAction::ActionItems, "action_items"},
}}};

} // namespace

const QList<TranscriptAIAction> &allTranscriptAIActions()
{
    // Filled on first use; later callers share the same list.
    static const QList<TranscriptAIAction> all = actions.values();
    return all;
}

QString transcriptAIActionRawValue(TranscriptAIAction action)
{
    return actions.rawValue(action);
}

std::optional<TranscriptAIAction> transcriptAIActionFromRawValue(const QString &text)
{
    return actions.fromRawValue(text);
}

TranscriptAIAction transcriptAIActionFromJson(const JsonValue &value)
{
    return decodeRawValue(actions, value, "TranscriptAIAction");
}

} // namespace quendel
