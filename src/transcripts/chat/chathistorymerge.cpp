/*
 * Joins two chat lists by comparing messages index by index, and maps role names to roles. The
 * merge first tests whether one list begins with the other, in both directions, and appends only
 * when neither does.
 */
#include "transcripts/chat/chathistorymerge.h"

namespace quendel {

namespace {

QString comparisonKey(const TranscriptChatMessage &message)
{
    return TranscriptChatMessage::roleName(message.role) + QLatin1Char('|') + message.text;
}

} // namespace

std::optional<TranscriptChatMessage::Role> chatEntryRole(const QString &role)
{
    const QString name = role.trimmed().toLower();
    if (name == QLatin1String("user") || name == QLatin1String("human"))
        return TranscriptChatMessage::Role::User;
    if (name == QLatin1String("assistant") || name == QLatin1String("quendel") || name == QLatin1String("ai"))
        return TranscriptChatMessage::Role::Assistant;
    return std::nullopt;
}

bool chatMessagesHavePrefix(const TranscriptChatMessages &list, const TranscriptChatMessages &prefix)
{
    if (list.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (comparisonKey(list[i]) != comparisonKey(prefix[i]))
            return false;
    return true;
}

TranscriptChatMessages mergeChatMessageLists(const TranscriptChatMessages &service, const TranscriptChatMessages &stored)
{
    if (stored.isEmpty() || service.isEmpty())
        return service;
    // Tested first, so of two lists equal in role and text the stored one is returned, with its
    // own ids and times.
    if (chatMessagesHavePrefix(stored, service))
        return stored;
    if (chatMessagesHavePrefix(service, stored))
        return service;
    TranscriptChatMessages merged = service;
    // Neither list is empty here, so `last` and `first` are valid. Service [A, B] and stored [B,
    // C] share B and give [A, B, C].
    const bool sharedSeam = comparisonKey(service.last()) == comparisonKey(stored.first());
    merged.append(stored.mid(sharedSeam ? 1 : 0));
    return merged;
}

} // namespace quendel
