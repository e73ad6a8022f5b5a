/*
 * Makes chat messages and derives what a bubble shows from their text and streaming state.
 */
#include "transcripts/chat/transcriptchatmessage.h"

#include "core/localizedtext.h"

namespace quendel {

TranscriptChatMessage TranscriptChatMessage::make(Role role, QString text, bool isStreaming, QDateTime createdAt)
{
    return {QUuid::createUuid(), role, std::move(text), isStreaming, std::move(createdAt)};
}

QString TranscriptChatMessage::displayText() const
{
    // Both conditions count: a finished answer without text shows as empty, not as still thinking.
    if (text.isEmpty() && isStreaming)
        return localizedText(QStringLiteral("transcript.chat.thinking_ellipsis"), QStringLiteral("Thinking..."));
    return text;
}

QString TranscriptChatMessage::roleName(Role role)
{
    return role == Role::User ? QStringLiteral("user") : QStringLiteral("assistant");
}

} // namespace quendel
