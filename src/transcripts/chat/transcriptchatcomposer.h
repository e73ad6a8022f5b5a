#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace quendel {

class ActivityIndicator;
class PromptInputTextView;
class TranscriptChatViewModel;

/// The input bar under the reader in which the user asks about the open transcript: the assistant
/// mark, the growing prompt input, the "Ctrl+↵" hint and the round send button on the composer
/// surface. The input is read-only while an answer streams or the account is blocked; the send
/// button needs a non-blank prompt too and shows a spinner while an answer streams; without a
/// loaded transcript, without the chat permission or while the account is blocked the whole bar is
/// dimmed.
class TranscriptChatComposer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
public:
    static constexpr qreal promptFontSize = 14;
    static constexpr int promptMaxLines = 12;
    static constexpr int barBottomPadding = 16;
    static constexpr qreal dimmedOpacity = 0.6;

    /// The block is read against the chat model's clock.
    explicit TranscriptChatComposer(TranscriptChatViewModel &chat, QWidget *parent = nullptr);

    /// The open transcript's detail has loaded.
    void setDetailLoaded(bool loaded);
    /// The open transcript's permissions allow chatting (true when unknown).
    void setChatPermitted(bool permitted);
    /// The transcript questions are about.
    void setTranscriptUUID(const std::optional<QString> &uuid);

    QString prompt() const;
    void setPrompt(const QString &prompt);

    bool canChat() const { return m_detailLoaded && m_chatPermitted; }
    /// `canChat`, no answer streaming and no account block.
    bool isPromptEditable() const;
    /// `isPromptEditable` and a non-blank prompt.
    bool canSend() const;
    /// Sends the trimmed prompt when `canSend` allows it and clears the prompt once the question
    /// was accepted; otherwise the prompt stays as typed. Returns whether it was sent.
    bool submitTranscriptPrompt();
    /// Puts the keyboard focus in the input, its cursor after the text.
    void focusPrompt();
    /// Re-reads the block against the clock (a block ending now frees the input).
    void refresh();

    PromptInputTextView *input() const { return m_input; }
    QAbstractButton *sendButton() const { return m_sendButton; }
    ActivityIndicator *progressIndicator() const { return m_progress; }
    /// 1, or `dimmedOpacity` without a loaded transcript or the chat permission, or while blocked.
    qreal barOpacity() const;

    /// The input's vertical text inset, minimum and maximum height for `font`.
    static int promptInset(const QFont &font);
    static int promptMinHeight(const QFont &font);
    static int promptMaxHeight(const QFont &font);

Q_SIGNALS:
    void promptChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTheme();

    TranscriptChatViewModel &m_chat;
    bool m_detailLoaded = false;
    bool m_chatPermitted = true;
    std::optional<QString> m_transcriptUUID;
    QWidget *m_bar;
    QWidget *m_surface;
    PromptInputTextView *m_input;
    QAbstractButton *m_sendButton;
    ActivityIndicator *m_progress;
    QGraphicsOpacityEffect *m_opacity;
};

} // namespace quendel
