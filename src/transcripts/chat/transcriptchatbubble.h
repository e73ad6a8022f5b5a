#pragma once

#include "transcripts/chat/transcriptchatmessage.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quendel {

/// Hands a message's text to the reader's copy action (clipboard and toast).
using TranscriptChatCopyAction = std::function<void(const QString &text)>;

/// One chat bubble: the role label over the message, plain text for the user's question and
/// Markdown for an answer, on a rounded card tinted with the accent (user) or faintly (answer).
/// Answers carry a copy button in their bottom-trailing corner. At most 520 px wide; a short
/// question keeps its own width.
class TranscriptChatBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 520;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal bodyFontSize = 15;
    static constexpr qreal bodyLineSpacing = 2;

    TranscriptChatBubble(const TranscriptChatMessage &message, TranscriptChatCopyAction copy, QWidget *parent = nullptr);

    /// Shows `message` (same id): the body is rebuilt only when its text changed.
    void setMessage(const TranscriptChatMessage &message);
    const TranscriptChatMessage &message() const { return m_message; }

    bool isUser() const { return m_message.role == TranscriptChatMessage::Role::User; }
    /// The copy button of an answer; none for a question.
    QAbstractButton *copyButton() const { return m_copyButton; }
    QLabel *roleLabel() const { return m_roleLabel; }
    /// The widget showing the text: a label (question) or a Markdown view (answer).
    QWidget *body() const { return m_body; }
    QMargins contentInsets() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildBody();
    void applyColors();
    void copyText();

    TranscriptChatMessage m_message;
    TranscriptChatCopyAction m_copy;
    QVBoxLayout *m_layout;
    QLabel *m_roleLabel;
    QWidget *m_body = nullptr;
    QAbstractButton *m_copyButton = nullptr;
};

} // namespace quendel
