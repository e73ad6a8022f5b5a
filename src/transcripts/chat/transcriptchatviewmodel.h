#pragma once

#include "api/accesstokenproviding.h"
#include "api/models/guardrailreply.h"
#include "api/models/transcriptchatentry.h"
#include "api/workspacecontextproviding.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "core/servicehosts.h"
#include "transcripts/chat/transcriptchatmessage.h"
#include "transcripts/chat/transcriptchatstream.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <optional>

namespace quendel {

/// The chat about the open transcript: keeps the chat of every transcript asked about while it
/// lives (nothing goes to disk), shows the selected transcript's chat, sends each question as one
/// streamed request, appends the answer in small batches, and refuses questions while the service
/// reports an account block. At most one answer streams; only that answer's stream changes the
/// model-wide state, and a finished stream is cut off so none of its lines arrive later. Main thread.
class TranscriptChatViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime accountBlockedUntil READ accountBlockedUntilValue NOTIFY accountBlockedUntilChanged)
    Q_PROPERTY(quendel::TranscriptChatMessages messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY canRetryChanged)
public:
    static constexpr std::chrono::milliseconds defaultFlushInterval{35};

    /// `workspaceContext` (held weakly) implements `WorkspaceContextProviding`; `chatURL` is the
    /// chat service's address (`chatURL(hosts)`).
    TranscriptChatViewModel(AccessTokenProviding &tokens, QObject *workspaceContext, QUrl chatURL,
                            Clock &clock = Clock::system(),
                            std::chrono::milliseconds flushInterval = defaultFlushInterval, QObject *parent = nullptr);
    ~TranscriptChatViewModel() override;

    /// How long an answer may bring no new line, and take in all; for tests, which cannot wait
    /// for the real deadlines. Applies from the next answer.
    void setStreamDeadlines(TranscriptChatStream::Deadlines deadlines) { m_streamDeadlines = deadlines; }

    /// The chat host with the path "/chat".
    static QUrl chatURL(const ServiceHosts &hosts);
    /// The end of a block without end.
    static QDateTime distantFuture();

    /// Shows the chat of `transcriptUUID` (none: no chat); a different transcript ends the stream.
    void selectTranscript(const std::optional<QString> &transcriptUUID);
    /// Asks `question` (trimmed) about `transcriptUUID`. Returns false, changing nothing, while the
    /// account is blocked or for a blank question.
    bool send(const QString &question, const QString &transcriptUUID);
    /// Asks the question whose answer failed once more, in place of that question and its failed
    /// answer. Returns false, changing nothing, when `canRetry` is false.
    bool retry();
    /// The shown transcript's last answer failed, nothing streams and the account is not blocked.
    bool canRetry() const;
    /// Merges the chat the service keeps for `transcriptUUID` into the stored one; the answer
    /// being received survives at the end.
    void mergeServerHistory(const QList<TranscriptChatEntry> &entries, const QString &transcriptUUID);

    const std::optional<QDateTime> &accountBlockedUntil() const { return m_accountBlockedUntil; }
    QDateTime accountBlockedUntilValue() const { return m_accountBlockedUntil.value_or(QDateTime()); }
    /// True while the block's end lies after now.
    bool isAccountBlocked() const;
    const TranscriptChatMessages &messages() const { return m_messages; }
    bool isStreaming() const { return m_isStreaming; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString> &currentTranscriptUUID() const { return m_currentTranscriptUUID; }
    /// The stored chat of `transcriptUUID` (empty when none).
    TranscriptChatMessages storedMessages(const QString &transcriptUUID) const;

Q_SIGNALS:
    void accountBlockedUntilChanged();
    void messagesChanged();
    void isStreamingChanged();
    void errorMessageChanged();
    void canRetryChanged();

private:
    void appendMessage(const TranscriptChatMessage &message, const QString &transcriptUUID);
    void finishStream();
    void startStream(const QString &question, const QString &transcriptUUID, const QUuid &messageId);
    void appendStreamChunk(const QString &text, const QUuid &messageId, const QString &transcriptUUID);
    void failStream(const QUuid &messageId, const QString &transcriptUUID, const std::optional<QString> &errorText);
    void applyAccountBlock(const std::optional<GuardrailReply> &notice);
    QCoro::Task<void> expireBlock(QDateTime until);
    /// Stores `list` for the transcript and publishes it when that transcript is shown.
    void storeList(const QString &transcriptUUID, const TranscriptChatMessages &list);
    /// Applies `change` to the stored message `messageId`; false when there is none.
    bool updateMessage(const QString &transcriptUUID, const QUuid &messageId,
                       const std::function<void(TranscriptChatMessage &)> &change);
    void setStreaming(bool streaming);
    void setErrorMessage(const std::optional<QString> &message);
    void setMessages(const TranscriptChatMessages &messages);
    void clearErrorUnlessBlocked();
    /// The question of a failed answer, kept for `retry`.
    struct FailedQuestion {
        QString transcriptUUID;
        QString question;
        QUuid questionId;
        QUuid answerId;
    };
    void setFailedQuestion(std::optional<FailedQuestion> failed);
    /// Emits `canRetryChanged` when `canRetry` differs from what was last announced.
    void announceRetry();

    AccessTokenProviding &m_tokens;
    WeakWorkspaceContext m_workspaceContext;
    QUrl m_chatURL;
    Clock &m_clock;
    std::chrono::milliseconds m_flushInterval;
    TranscriptChatStream::Deadlines m_streamDeadlines;

    std::optional<QDateTime> m_accountBlockedUntil;
    TranscriptChatMessages m_messages;
    bool m_isStreaming = false;
    std::optional<QString> m_errorMessage;

    QHash<QString, TranscriptChatMessages> m_messagesByTranscript;
    std::optional<QString> m_currentTranscriptUUID;
    QPointer<TranscriptChatStream> m_stream;
    std::optional<QUuid> m_activeStreamMessageId;
    std::optional<QString> m_activeStreamTranscriptUUID;
    std::optional<QUuid> m_activeQuestionId;
    std::optional<FailedQuestion> m_failedQuestion;
    bool m_couldRetry = false;
    ScopedCancellation m_lifetime;
};

} // namespace quendel
