#pragma once

#include "core/clock.h"
#include "transcripts/chat/transcriptchatbubble.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quendel {

class TranscriptChatMessageRow;
class TranscriptChatViewModel;

/// The chat column under the reader: one row per message of the chat model, oldest first, 12 px
/// apart, then the chat's notice while there is an error: the error's text on a tinted panel, with
/// "Retry" while the failed question can be asked again. The notice stands in for an answer that
/// failed before any text arrived, so the failure shows once. Rows follow the model as it publishes; a
/// streaming answer grows in place.
class TranscriptChatThread : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowSpacing = 12;

    explicit TranscriptChatThread(TranscriptChatViewModel &chat, Clock &clock = Clock::system(),
                                  QWidget *parent = nullptr);

    /// What the answers' copy buttons call (the reader's copy action).
    void setCopyAction(TranscriptChatCopyAction copy) { m_copy = std::move(copy); }

    /// The rows in order.
    QList<TranscriptChatMessageRow *> rows() const;
    QLabel *errorLine() const { return m_errorLine; }
    /// The notice's "Retry" button; shown while the chat can retry.
    QAbstractButton *retryButton() const { return m_retry; }

private:
    void syncRows();
    void syncError();
    void showFailureOnce();
    void applyTheme();

    TranscriptChatViewModel &m_chat;
    Clock &m_clock;
    TranscriptChatCopyAction m_copy;
    QVBoxLayout *m_layout;
    QHash<QUuid, TranscriptChatMessageRow *> m_rows;
    QList<TranscriptChatMessageRow *> m_order;
    QWidget *m_notice;
    QLabel *m_errorLine;
    QAbstractButton *m_retry;
};

} // namespace quendel
