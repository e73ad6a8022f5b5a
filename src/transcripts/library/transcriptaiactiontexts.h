#pragma once

#include "api/models/transcriptaiaction.h"

#include <QString>

namespace quendel {

/// The reader's menu entry of the action ("Get meeting notes" …), localized.
QString transcriptAIActionMenuTitle(TranscriptAIAction action);
/// The heading of the action's output ("Meeting notes" …), localized.
QString transcriptAIActionTitle(TranscriptAIAction action);
/// What the banner says when the output cannot be had ("Unable to load meeting notes." …), localized.
QString transcriptAIActionFailureMessage(TranscriptAIAction action);

} // namespace quendel
