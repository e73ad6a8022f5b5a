/*
 * Supplies the fixed list of starter questions as one shared constant, each entry pairing a short
 * title and a symbol name with the full question.
 */
#include "ask/screen/asksuggestion.h"

namespace quendel {

const QList<AskSuggestion> &defaultAskSuggestions()
{
    // Built on the first call and kept until the program exits, so callers may hold the returned
    // reference. Each entry is in the struct's order: title, symbol, prompt.
    static const QList<AskSuggestion> suggestions{
        {QStringLiteral("Weekly recap"), QStringLiteral("calendar"),
         QStringLiteral("Summarize my conversations from this week.")},
        {QStringLiteral("Action items"), QStringLiteral("checklist"), QStringLiteral("What do I need to follow up on?")},
        {QStringLiteral("Key decisions"), QStringLiteral("checkmark.seal"),
         QStringLiteral("What important decisions have been made recently?")},
        {QStringLiteral("Meeting preparation"), QStringLiteral("person.2"),
         QStringLiteral("Help me prepare for my next meeting.")},
        {QStringLiteral("Recurring topics"), QStringLiteral("bubble.left.and.bubble.right"),
         QStringLiteral("What topics have I been discussing lately?")},
        {QStringLiteral("Find a conversation"), QStringLiteral("magnifyingglass"),
         QStringLiteral("Help me find something we discussed.")},
    };
    return suggestions;
}

} // namespace quendel
