#pragma once

#include "ask/engine/askapi.h"
#include "ask/engine/askconversation.h"
#include "ask/engine/askmessage.h"
#include "ask/engine/askrun.h"
#include "ask/engine/askscope.h"
#include "ask/engine/askscopeoption.h"
#include "ask/engine/askstreampayload.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <chrono>
#include <QString>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <utility>

namespace quendel::ask {

/// The state behind the Ask screen: the open conversation with its streamed answer, the history,
/// the scope picker's entries, availability, the account block and the last error. Operations
/// report failures through `error`, never to their caller. Work started for one conversation
/// applies its result only while that conversation is still the current one (the generation).
/// Main thread only; destroying the model ends its work quietly.
class AskQuendelModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<quendel::ask::AskMessage> messages READ messages NOTIFY messagesChanged)
    Q_PROPERTY(bool hasOlderMessages READ hasOlderMessages NOTIFY hasOlderMessagesChanged)
    Q_PROPERTY(QList<quendel::ask::AskConversation> history READ history NOTIFY historyChanged)
    Q_PROPERTY(std::optional<qint64> historyOffset READ historyOffset NOTIFY historyOffsetChanged)
    Q_PROPERTY(QList<quendel::ask::AskScopeOption> options READ options NOTIFY optionsChanged)
    Q_PROPERTY(quendel::ask::AskScope scope READ scope NOTIFY scopeChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(std::optional<QDateTime> accountBlockedUntil READ accountBlockedUntil NOTIFY accountBlockedUntilChanged)
    Q_PROPERTY(std::optional<qint64> transcriptCount READ transcriptCount NOTIFY transcriptCountChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(std::optional<QString> progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(std::optional<quendel::ask::AskRun> run READ run NOTIFY runChanged)
    Q_PROPERTY(std::optional<QString> conversationID READ conversationID NOTIFY conversationIDChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    /// Opened conversations with exactly this many messages may have older ones.
    static constexpr qsizetype fullPageSize = 200;

    /// `client` and `clock` must outlive the model.
    explicit AskQuendelModel(APIClient &client, Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~AskQuendelModel() override;

    const QList<AskMessage> &messages() const { return m_messages; }
    bool hasOlderMessages() const { return m_hasOlderMessages; }
    const QList<AskConversation> &history() const { return m_history; }
    std::optional<qint64> historyOffset() const { return m_historyOffset; }
    const QList<AskScopeOption> &options() const { return m_options; }
    const AskScope &scope() const { return m_scope; }
    bool available() const { return m_available; }
    /// The end of the account block; `distantFuture()` blocks until further notice.
    std::optional<QDateTime> accountBlockedUntil() const { return m_accountBlockedUntil; }
    std::optional<qint64> transcriptCount() const { return m_transcriptCount; }
    const std::optional<QString> &error() const { return m_error; }
    bool isSending() const { return m_isSending; }
    const std::optional<QString> &progress() const { return m_progress; }
    const std::optional<AskRun> &run() const { return m_run; }
    const std::optional<QString> &conversationID() const { return m_conversationID; }

    /// How long a run's event stream may bring no new line (the head included), and how long one
    /// connection may last, before that connection fails.
    struct StreamDeadlines {
        std::chrono::milliseconds line{AskAPI::timeoutMs};
        std::chrono::milliseconds connection{std::chrono::minutes(10)};
    };
    /// For tests, which cannot wait for the real deadlines.
    void setStreamDeadlines(StreamDeadlines deadlines) { m_streamDeadlines = deadlines; }
    /// A question is being sent, or the run is queued or running.
    bool isBusy() const;
    /// True while `accountBlockedUntil` lies in the future.
    bool isAccountBlocked() const;

    /// The client, for the cited-source pages.
    AskAPI &api() { return m_api; }

    /// The screen empties the messages while it is in the background (and reloads later).
    void setMessages(QList<AskMessage> messages);
    /// Stops following the current run's events.
    void cancelStream();
    /// True while a run's events are being followed.
    bool isStreaming() const { return m_streamTask.has_value() && !m_streamTask->isCancelled(); }

    static QDateTime distantFuture();

    // State, scopes and account blocks.
    QCoro::Task<void> bootstrap();
    /// Adds the transcripts matching `text` to `options`. Cancelling `cancellation` (a newer search)
    /// drops its result and its failure.
    QCoro::Task<void> searchScopeTranscripts(QString text, CancellationToken cancellation = {});
    void applyAccountBlock(const std::optional<GuardrailReply> &notice);
    /// Puts the refusal text of a failed guardrail or account run into the failed last answer;
    /// returns whether it did.
    bool applyGuardrailFailure();

    // Conversations and history.
    QCoro::Task<void> loadHistory(bool more);
    void startNewConversation(std::optional<AskScope> scope = std::nullopt);
    QCoro::Task<void> openConversation(QString conversationID);
    QCoro::Task<void> loadOlderMessages();
    QCoro::Task<void> deleteConversation(QString conversationID);
    QCoro::Task<void> reload();

    // Asking, cancelling and retrying.
    QCoro::Task<void> send(QString question);
    QCoro::Task<void> cancelRun();
    QCoro::Task<void> retryRun();

    // The run's event stream.
    void startRunStream(QString runID);
    /// Reloads the open conversation; its result applies only to `generation`. Throws the client's errors.
    QCoro::Task<void> refreshConversation(QUuid generation, std::optional<CancellationToken> token = std::nullopt);

signals:
    void messagesChanged();
    void hasOlderMessagesChanged();
    void historyChanged();
    void historyOffsetChanged();
    void optionsChanged();
    void scopeChanged();
    void availableChanged();
    void accountBlockedUntilChanged();
    void transcriptCountChanged();
    void errorChanged();
    void isSendingChanged();
    void progressChanged();
    void runChanged();
    void conversationIDChanged();
    void isBusyChanged();

private:
    /// How one connection of the event stream ended, when it did not fail: a "done" event (reload,
    /// then end), the service closing the stream (reconnect), or no reason to go on ("invalidated",
    /// a new conversation).
    enum class ConnectionEnd { Terminal, CleanEnd, Stopped };

    template <typename T, typename Signal>
    void assign(T &member, T value, Signal changed)
    {
        if (member == value)
            return;
        member = std::move(value);
        Q_EMIT(this->*changed)();
    }

    void setHasOlderMessages(bool value) { assign(m_hasOlderMessages, value, &AskQuendelModel::hasOlderMessagesChanged); }
    void setHistory(QList<AskConversation> history);
    void setHistoryOffset(std::optional<qint64> offset) { assign(m_historyOffset, offset, &AskQuendelModel::historyOffsetChanged); }
    void setOptions(QList<AskScopeOption> options) { assign(m_options, std::move(options), &AskQuendelModel::optionsChanged); }
    void setScope(AskScope scope) { assign(m_scope, std::move(scope), &AskQuendelModel::scopeChanged); }
    void setAvailable(bool value) { assign(m_available, value, &AskQuendelModel::availableChanged); }
    void setAccountBlockedUntil(std::optional<QDateTime> until);
    void setTranscriptCount(std::optional<qint64> count) { assign(m_transcriptCount, count, &AskQuendelModel::transcriptCountChanged); }
    void setError(std::optional<QString> error) { assign(m_error, std::move(error), &AskQuendelModel::errorChanged); }
    void setIsSending(bool value);
    void setProgress(std::optional<QString> progress) { assign(m_progress, std::move(progress), &AskQuendelModel::progressChanged); }
    void setRun(std::optional<AskRun> run);
    /// Announces `isBusy` when it differs from what was last announced.
    void notifyBusy();
    void setConversationID(std::optional<QString> id) { assign(m_conversationID, std::move(id), &AskQuendelModel::conversationIDChanged); }

    /// The common failure step: an Ask error's notice may block the account, then `error` shows the
    /// failure's text. A cancellation changes nothing.
    void applyFailure(const std::exception_ptr &failure);
    /// The index of the last answer in `messages`, or -1.
    qsizetype lastAssistantIndex() const;
    /// Shows a fetched conversation's messages (none when absent) and whether older ones may exist.
    void showConversationMessages(const AskConversation &conversation);
    QCoro::Task<void> clearAccountBlockWhenExpired(QDateTime until);

    QCoro::Task<void> streamRunEvents(QString runID, QUuid generation, CancellationToken token);
    /// One connection: token, request, status check, then the lines as they arrive.
    /// `spentBytes` counts what the run's connections have brought so far, this one included.
    QCoro::Task<ConnectionEnd> readEventStream(QString runID, QUuid generation, CancellationToken token,
                                               bool forceRefresh, qint64 &spentBytes);
    /// Applies one event other than "error".
    void applyStreamEvent(const QString &name, const AskStreamPayload &payload);
    void applyDone(const AskStreamPayload &payload);

    Clock &m_clock;
    AskAPI m_api;
    StreamDeadlines m_streamDeadlines;
    QList<AskMessage> m_messages;
    bool m_hasOlderMessages = false;
    QList<AskConversation> m_history;
    std::optional<qint64> m_historyOffset;
    QList<AskScopeOption> m_options;
    AskScope m_scope;
    bool m_available = true;
    std::optional<QDateTime> m_accountBlockedUntil;
    std::optional<qint64> m_transcriptCount;
    std::optional<QString> m_error;
    bool m_isSending = false;
    std::optional<QString> m_progress;
    std::optional<AskRun> m_run;
    std::optional<QString> m_conversationID;
    bool m_wasBusy = false;

    std::optional<CancellationToken> m_streamTask;
    QUuid m_generation = QUuid::createUuid();
    /// The question whose submission the service has not accepted yet, and its idempotency key.
    std::optional<std::pair<QString, QString>> m_pendingSubmission;
    /// Cancelled when the model goes, so timers and streams end with it.
    ScopedCancellation m_lifetime;
};

} // namespace quendel::ask
