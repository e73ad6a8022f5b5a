#pragma once

#include "transcripts/chat/transcriptchatmessage.h"

#include <optional>

namespace quendel {

/// Merging the chat the service keeps for a transcript with the chat held in this window. Messages
/// are compared by role and text only, so ids and times of either side do not matter.

/// The role of a stored entry: "user" or "human" is the user, "assistant", "quendel" or "ai" the
/// assistant (trimmed, any case); anything else is no role.
std::optional<TranscriptChatMessage::Role> chatEntryRole(const QString &role);

/// True when `list` begins with every message of `prefix`, compared by role and text.
bool chatMessagesHavePrefix(const TranscriptChatMessages &list, const TranscriptChatMessages &prefix);

/// The service's list `service` merged with the stored list `stored`: whichever already holds the
/// other as its beginning wins; otherwise the service's list followed by the stored one, with a
/// message shared at the seam kept once. An empty service list empties the chat.
TranscriptChatMessages mergeChatMessageLists(const TranscriptChatMessages &service, const TranscriptChatMessages &stored);

} // namespace quendel
