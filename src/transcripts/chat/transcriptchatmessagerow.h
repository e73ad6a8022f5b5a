#pragma once

#include "core/clock.h"
#include "transcripts/chat/transcriptchatbubble.h"

#include <QWidget>

class QHBoxLayout;

namespace quendel {

class AnimatedThinkingText;

/// One row of the chat column: the animated thinking line for an answer that streams without text
/// yet, otherwise the bubble, at the trailing side for the user and the leading side for answers.
class TranscriptChatMessageRow : public QWidget {
    Q_OBJECT
public:
    TranscriptChatMessageRow(const TranscriptChatMessage &message, TranscriptChatCopyAction copy,
                             Clock &clock = Clock::system(), QWidget *parent = nullptr);

    /// True for an answer that streams and has no text yet.
    static bool showsThinkingLine(const TranscriptChatMessage &message);

    /// Shows `message` (same id), switching between thinking line and bubble when needed.
    void setMessage(const TranscriptChatMessage &message);
    const TranscriptChatMessage &message() const { return m_message; }

    /// The bubble, or none while the thinking line shows.
    TranscriptChatBubble *bubble() const { return m_bubble; }
    AnimatedThinkingText *thinkingLine() const { return m_thinking; }

private:
    void rebuild();

    TranscriptChatMessage m_message;
    TranscriptChatCopyAction m_copy;
    Clock &m_clock;
    QHBoxLayout *m_layout;
    TranscriptChatBubble *m_bubble = nullptr;
    AnimatedThinkingText *m_thinking = nullptr;
};

} // namespace quendel
