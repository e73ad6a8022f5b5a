#pragma once

#include "ask/engine/askmessage.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace quendel {

class AnimatedThinkingText;
class AskStreamingText;

/// One message of an Ask conversation: a question in a bubble at the trailing edge, or an answer
/// with its streaming text, status line, the sources it cites and a copy button. Citation links
/// and source cards call `onCitation`; other links reach the desktop only as web or mail links.
class AskMessageRow : public QWidget {
    Q_OBJECT
public:
    AskMessageRow(ask::AskMessage message, bool isActive, std::optional<QString> progress,
                  std::function<void(const ask::AskCitation &)> onCitation, QWidget *parent = nullptr);

    /// The message changed while it streams (same id).
    void update(ask::AskMessage message, bool isActive, std::optional<QString> progress);

    const ask::AskMessage &message() const { return m_message; }
    /// What the status line shows: the thinking text, "Response stopped", the failure, or nothing.
    QString statusText() const;
    bool showsThinking() const;
    bool showsCopyButton() const;
    bool showsSources() const;
    bool isCopied() const { return m_copied; }
    QToolButton *copyButton() const { return m_copy; }
    QToolButton *sourcesToggle() const { return m_sourcesToggle; }
    AskStreamingText *answerText() const { return m_answer; }
    /// Handles a link clicked in the answer as the answer text does.
    void openLink(const QString &link);

private:
    void buildQuestion();
    void buildAnswer();
    void showAnswerState();
    void rebuildAnswerText();
    void rebuildSources();
    void copyMessage();
    void showCopied();

    ask::AskMessage m_message;
    bool m_isActive;
    std::optional<QString> m_progress;
    std::function<void(const ask::AskCitation &)> m_onCitation;
    bool m_copied = false;
    QTimer m_copiedReset;

    QVBoxLayout *m_column = nullptr;
    QLabel *m_unavailable = nullptr;
    AskStreamingText *m_answer = nullptr;
    AnimatedThinkingText *m_thinking = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_sources = nullptr;
    QToolButton *m_sourcesToggle = nullptr;
    QWidget *m_sourceCards = nullptr;
    QToolButton *m_copy = nullptr;
};

} // namespace quendel
