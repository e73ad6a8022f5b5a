#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace quendel {

/// One bubble of the transcript chat: the user's question or the assistant's answer as far as it
/// has arrived. The id of an answer is also the idempotency key of the request that produces it.
struct TranscriptChatMessage {
    enum class Role { User, Assistant };

    QUuid id;
    Role role = Role::User;
    /// The question, trimmed; or the answer so far.
    QString text;
    /// True while the answer is still being received.
    bool isStreaming = false;
    QDateTime createdAt;

    /// A new message with a fresh id, made at `createdAt`.
    static TranscriptChatMessage make(Role role, QString text, bool isStreaming, QDateTime createdAt);

    /// What the bubble shows: the text, or "Thinking..." for an answer that streams without text yet.
    QString displayText() const;
    /// "user" or "assistant".
    static QString roleName(Role role);

    bool operator==(const TranscriptChatMessage &) const = default;
};

using TranscriptChatMessages = QList<TranscriptChatMessage>;

} // namespace quendel

Q_DECLARE_METATYPE(quendel::TranscriptChatMessage)
