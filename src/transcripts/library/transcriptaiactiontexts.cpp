#include "transcripts/library/transcriptaiactiontexts.h"

#include "core/localizedtext.h"

namespace quendel {

namespace {

struct ActionTexts {
    const char *menu;
    const char *title;
    const char *failure;
};

ActionTexts textsOf(TranscriptAIAction action)
{
    switch (action) {
    case TranscriptAIAction::Notes:
        return {"Get meeting notes", "Meeting notes", "Unable to load meeting notes."};
    case TranscriptAIAction::FollowUp:
        return {"Get follow up", "Follow up", "Unable to load follow up."};
    case TranscriptAIAction::Outline:
        return {"Get outline", "Outline", "Unable to load outline."};
    case TranscriptAIAction::ActionItems:
        break;
    }
    return {"Get action items", "Action items", "Unable to load action items."};
}

QString key(TranscriptAIAction action, const char *part)
{
    return QStringLiteral("transcript.ai.") + transcriptAIActionRawValue(action) + QLatin1Char('.') + QLatin1String(part);
}

} // namespace

QString transcriptAIActionMenuTitle(TranscriptAIAction action)
{
    return localizedText(key(action, "menu"), QString::fromLatin1(textsOf(action).menu));
}

QString transcriptAIActionTitle(TranscriptAIAction action)
{
    return localizedText(key(action, "title"), QString::fromLatin1(textsOf(action).title));
}

QString transcriptAIActionFailureMessage(TranscriptAIAction action)
{
    return localizedText(key(action, "failure"), QString::fromLatin1(textsOf(action).failure));
}

} // namespace quendel
