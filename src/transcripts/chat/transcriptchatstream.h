#pragma once

#include "api/accesstokenproviding.h"
#include "api/models/guardrailreply.h"
#include "api/streamedreply.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <optional>

namespace quendel {

/// One question's answer: the chat request (bearer token, idempotency key, workspace header) and
/// its streamed body, read line by line as it arrives on a thread of its own, which stops an answer
/// past its limits and deadlines there. An answer is complete only with the event that ends it: a
/// stream that stops before, however the connection closed, fails. Answer text is handed on in
/// batches at most every flush interval; text that waits longer is handed on when the interval has
/// passed. The request is sent once: no refresh after a 401, no retry, no reconnection. Main thread.
class TranscriptChatStream : public QObject {
    Q_OBJECT
public:
    struct Deadlines {
        /// The most time to the first line of the answer, and from each line to the next.
        std::chrono::milliseconds line{60'000};
        /// The most time the whole answer may take.
        std::chrono::milliseconds answer{std::chrono::minutes(10)};
    };

    struct Setup {
        QUrl chatURL;
        QString transcriptUUID;
        /// The trimmed question.
        QString question;
        /// The answer's message id, sent as the idempotency key.
        QUuid messageId;
        /// The selected team workspace, sent as "X-Workspace-UUID".
        std::optional<QString> workspaceUUID;
        std::chrono::milliseconds flushInterval{35};
        Deadlines deadlines;
    };

    /// The most of a failed reply's body that is read.
    static constexpr qsizetype maxErrorBodyBytes = 65'536;
    /// The longest line of an answer's stream; a longer one fails the stream.
    static constexpr qsizetype maxLineBytes = 1'048'576;
    /// The most an answer's stream may bring, inflated: real answers stay far below it, and a
    /// stream past it fails.
    static constexpr qint64 maxAnswerBytes = 4 * 1'048'576;

    TranscriptChatStream(AccessTokenProviding &tokens, Clock &clock, Setup setup, QObject *parent = nullptr);
    ~TranscriptChatStream() override;

    /// Fetches a token and sends the request.
    void start();
    /// Aborts the request and drops text not yet handed on; no signal follows.
    void cancel();

    const Setup &setup() const { return m_setup; }

Q_SIGNALS:
    /// A batch of answer text.
    void textArrived(const QString &text);
    /// An account notice ("account_banned", "account_suspended", "account_restricted" and any
    /// other "description") in a failed reply's body or in the stream.
    void noticeArrived(const quendel::GuardrailReply &notice);
    /// The answer is complete; nothing follows.
    void finished();
    /// The request or the stream failed with `errorText`; nothing follows.
    void failed(const QString &errorText);

private:
    QCoro::Task<void> run();
    QCoro::Task<void> flushLater(std::chrono::milliseconds wait);
    void sendRequest(const QString &token);
    void readLines();
    void replyFinished();
    /// Handles one line; false once the answer is over.
    bool handleLine(const QByteArray &line);
    void queueText(const QString &text);
    void flushPending();
    void finishAnswer();
    void fail(const QString &errorText);
    /// Ends an answer whose stream cannot be read on (`why` completes the log line).
    void failUnreadable(const QString &why, const QString &errorText);
    void failWithStatus(int status);
    enum class Closing { Stop, AnswerComplete };
    /// A complete answer lets the body end, so that its connection serves the next answer.
    void closeReply(Closing closing = Closing::Stop);

    AccessTokenProviding &m_tokens;
    Clock &m_clock;
    Setup m_setup;
    QPointer<StreamedReply> m_reply;
    std::optional<int> m_status;
    QString m_pending;
    QDateTime m_lastFlush;
    bool m_flushArmed = false;
    bool m_over = false;
    ScopedCancellation m_cancellation;
};

} // namespace quendel
