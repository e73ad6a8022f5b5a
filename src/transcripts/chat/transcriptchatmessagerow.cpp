/*
 * Shows one chat message as a thinking line or a bubble and rebuilds its layout only when an
 * update moves the message from one form to the other. Other updates go to the existing bubble, so
 * streamed text doesn't recreate widgets.
 */
#include "transcripts/chat/transcriptchatmessagerow.h"

#include "ui/design/animatedthinkingtext.h"

#include <QHBoxLayout>

namespace quendel {

TranscriptChatMessageRow::TranscriptChatMessageRow(const TranscriptChatMessage &message, TranscriptChatCopyAction copy,
                                                   Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_copy(std::move(copy))
    , m_clock(clock)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

bool TranscriptChatMessageRow::showsThinkingLine(const TranscriptChatMessage &message)
{
    return message.role == TranscriptChatMessage::Role::Assistant && message.isStreaming && message.text.isEmpty();
}

void TranscriptChatMessageRow::setMessage(const TranscriptChatMessage &message)
{
    // Compared before m_message is overwritten: an answer growing from no text to "Hel" gives
    // false against true and rebuilds, from "Hel" to "Hello" false twice and the bubble stays.
    const bool switches = showsThinkingLine(message) != showsThinkingLine(m_message);
    m_message = message;
    if (switches)
        rebuild();
    else if (m_bubble)
        m_bubble->setMessage(message);
}

void TranscriptChatMessageRow::rebuild()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once, since deleteLater keeps the old widget as a child of this row until
            // the event loop runs.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt gives up ownership of the item, and the item doesn't own its widget.
        delete item;
    }
    m_bubble = nullptr;
    m_thinking = nullptr;
    if (showsThinkingLine(m_message)) {
        m_layout->setContentsMargins(12, 4, 0, 4);
        m_thinking = new AnimatedThinkingText(m_clock, this);
        m_layout->addWidget(m_thinking, 0, Qt::AlignVCenter);
        m_layout->addStretch();
        return;
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_bubble = new TranscriptChatBubble(m_message, m_copy, this);
    if (m_bubble->isUser()) {
        m_layout->addStretch();
        m_layout->addWidget(m_bubble, 0, Qt::AlignBottom);
    } else {
        m_layout->addWidget(m_bubble, 0, Qt::AlignBottom);
        m_layout->addStretch();
    }
}

} // namespace quendel
