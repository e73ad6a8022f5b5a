/*
 * Maps transcript actions to their wire names and back, and writes the request body. One table
 * serves both directions, so the two cannot disagree.
 */
#include "api/models/transcriptactionrequest.h"

#include "api/models/rawvaluetable.h"

namespace quendel {

namespace {

// A new enumerator needs a row here and a higher count.
constexpr RawValueTable<TranscriptAction, 5> actions{{{
    {TranscriptAction::Rename, "rename"},
    {TranscriptAction::Archive, "archive"},
    {TranscriptAction::Delete, "delete"},
    {TranscriptAction::Star, "star"},
    {TranscriptAction::Unstar, "unstar"},
}}};

} // namespace

QString transcriptActionRawValue(TranscriptAction action)
{
    return actions.rawValue(action);
}

std::optional<TranscriptAction> transcriptActionFromRawValue(const QString &text)
{
    return actions.fromRawValue(text);
}

JsonObjectWriter TranscriptActionRequest::toJson() const
{
    JsonObjectWriter body;
    body.set("action", transcriptActionRawValue(action));
    // Depends only on the headline being set; the action is not checked.
    body.setIfPresent("headline", headline);
    return body;
}

} // namespace quendel
