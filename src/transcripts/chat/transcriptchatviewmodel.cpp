#include "transcripts/chat/transcriptchatviewmodel.h"

#include "core/applog.h"
#include "core/localizedtext.h"
#include "transcripts/chat/chathistorymerge.h"
#include "transcripts/chat/transcriptchatstream.h"

#include <QSet>
#include <utility>

namespace quendel {

namespace {

bool isAccountNotice(const GuardrailReply &notice)
{
    static const QSet<QString> accountCodes = {QStringLiteral("account_banned"), QStringLiteral("account_suspended"),
                                               QStringLiteral("account_restricted")};
    return accountCodes.contains(notice.description.value_or(QString()));
}

QString chatCategory()
{
    return QStringLiteral("chat");
}

} // namespace

TranscriptChatViewModel::TranscriptChatViewModel(AccessTokenProviding &tokens, QObject *workspaceContext, QUrl chatURL,
                                                 Clock &clock, std::chrono::milliseconds flushInterval, QObject *parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_workspaceContext(workspaceContext)
    , m_chatURL(std::move(chatURL))
    , m_clock(clock)
    , m_flushInterval(flushInterval)
{
}

TranscriptChatViewModel::~TranscriptChatViewModel()
{
    // Its transfer is stopped now, not when the children go.
    delete m_stream.data();
}

QUrl TranscriptChatViewModel::chatURL(const ServiceHosts &hosts)
{
    return ServiceHosts::join(hosts.chatHost, QStringLiteral("/chat"));
}

QDateTime TranscriptChatViewModel::distantFuture()
{
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

bool TranscriptChatViewModel::isAccountBlocked() const
{
    return m_accountBlockedUntil && *m_accountBlockedUntil > m_clock.now();
}

TranscriptChatMessages TranscriptChatViewModel::storedMessages(const QString &transcriptUUID) const
{
    return m_messagesByTranscript.value(transcriptUUID);
}

void TranscriptChatViewModel::selectTranscript(const std::optional<QString> &transcriptUUID)
{
    if (transcriptUUID == m_currentTranscriptUUID)
        return;
    finishStream();
    setFailedQuestion(std::nullopt);
    m_currentTranscriptUUID = transcriptUUID;
    setMessages(transcriptUUID ? storedMessages(*transcriptUUID) : TranscriptChatMessages());
    clearErrorUnlessBlocked();
    setStreaming(false);
}

bool TranscriptChatViewModel::send(const QString &question, const QString &transcriptUUID)
{
    const QString trimmed = question.trimmed();
    if (isAccountBlocked() || trimmed.isEmpty())
        return false;
    selectTranscript(transcriptUUID);
    finishStream();
    setFailedQuestion(std::nullopt);
    setErrorMessage(std::nullopt);

    const QDateTime now = m_clock.now();
    const auto userMessage = TranscriptChatMessage::make(TranscriptChatMessage::Role::User, trimmed, false, now);
    const auto answer = TranscriptChatMessage::make(TranscriptChatMessage::Role::Assistant, QString(), true, now);
    appendMessage(userMessage, transcriptUUID);
    appendMessage(answer, transcriptUUID);

    m_activeStreamMessageId = answer.id;
    m_activeStreamTranscriptUUID = transcriptUUID;
    m_activeQuestionId = userMessage.id;
    setStreaming(true);
    startStream(trimmed, transcriptUUID, answer.id);
    return true;
}

bool TranscriptChatViewModel::canRetry() const
{
    return m_failedQuestion && m_failedQuestion->transcriptUUID == m_currentTranscriptUUID && !m_isStreaming
        && !isAccountBlocked();
}

bool TranscriptChatViewModel::retry()
{
    if (!canRetry())
        return false;
    const FailedQuestion failed = *m_failedQuestion;
    TranscriptChatMessages list = storedMessages(failed.transcriptUUID);
    list.removeIf([&](const TranscriptChatMessage &message) {
        return message.id == failed.questionId || message.id == failed.answerId;
    });
    storeList(failed.transcriptUUID, list);
    return send(failed.question, failed.transcriptUUID);
}

void TranscriptChatViewModel::setFailedQuestion(std::optional<FailedQuestion> failed)
{
    m_failedQuestion = std::move(failed);
    announceRetry();
}

void TranscriptChatViewModel::announceRetry()
{
    if (canRetry() == m_couldRetry)
        return;
    m_couldRetry = !m_couldRetry;
    Q_EMIT canRetryChanged();
}

void TranscriptChatViewModel::appendMessage(const TranscriptChatMessage &message, const QString &transcriptUUID)
{
    TranscriptChatMessages list = storedMessages(transcriptUUID);
    list.append(message);
    storeList(transcriptUUID, list);
}

void TranscriptChatViewModel::finishStream()
{
    if (m_stream) {
        // Cut off before anything else, so no line of this stream reaches the model afterwards.
        m_stream->disconnect(this);
        m_stream->cancel();
        m_stream->deleteLater();
        m_stream = nullptr;
    }
    if (m_activeStreamMessageId && m_activeStreamTranscriptUUID)
        updateMessage(*m_activeStreamTranscriptUUID, *m_activeStreamMessageId,
                      [](TranscriptChatMessage &message) { message.isStreaming = false; });
    m_activeStreamMessageId.reset();
    m_activeStreamTranscriptUUID.reset();
    m_activeQuestionId.reset();
    setStreaming(false);
}

void TranscriptChatViewModel::startStream(const QString &question, const QString &transcriptUUID, const QUuid &messageId)
{
    TranscriptChatStream::Setup setup;
    setup.chatURL = m_chatURL;
    setup.transcriptUUID = transcriptUUID;
    setup.question = question;
    setup.messageId = messageId;
    if (WorkspaceContextProviding *context = m_workspaceContext.get())
        setup.workspaceUUID = context->organizationWorkspaceUUID();
    setup.flushInterval = m_flushInterval;
    setup.deadlines = m_streamDeadlines;

    auto *stream = new TranscriptChatStream(m_tokens, m_clock, std::move(setup), this);
    connect(stream, &TranscriptChatStream::textArrived, this,
            [this, messageId, transcriptUUID](const QString &text) { appendStreamChunk(text, messageId, transcriptUUID); });
    connect(stream, &TranscriptChatStream::noticeArrived, this,
            [this](const GuardrailReply &notice) { applyAccountBlock(notice); });
    connect(stream, &TranscriptChatStream::finished, this,
            [this, messageId, transcriptUUID] { failStream(messageId, transcriptUUID, std::nullopt); });
    connect(stream, &TranscriptChatStream::failed, this, [this, messageId, transcriptUUID](const QString &errorText) {
        failStream(messageId, transcriptUUID, errorText);
    });
    m_stream = stream;
    stream->start();
}

void TranscriptChatViewModel::appendStreamChunk(const QString &text, const QUuid &messageId,
                                                const QString &transcriptUUID)
{
    if (text.isEmpty())
        return;
    updateMessage(transcriptUUID, messageId, [&](TranscriptChatMessage &message) { message.text += text; });
}

void TranscriptChatViewModel::failStream(const QUuid &messageId, const QString &transcriptUUID,
                                         const std::optional<QString> &errorText)
{
    const bool isActive = m_activeStreamMessageId == messageId;
    updateMessage(transcriptUUID, messageId, [&](TranscriptChatMessage &message) {
        message.isStreaming = false;
        if (errorText && message.text.isEmpty())
            message.text = localizedText(QStringLiteral("transcript.chat.response_failed"),
                                         QStringLiteral("Unable to load response."));
    });
    if (!isActive)
        return;
    if (m_stream) {
        m_stream->disconnect(this);
        m_stream->deleteLater();
        m_stream = nullptr;
    }
    const std::optional<QUuid> questionId = std::exchange(m_activeQuestionId, std::nullopt);
    m_activeStreamMessageId.reset();
    m_activeStreamTranscriptUUID.reset();
    setStreaming(false);
    if (!errorText)
        return;
    setErrorMessage(*errorText);
    for (const TranscriptChatMessage &message : storedMessages(transcriptUUID))
        if (questionId && message.id == *questionId)
            setFailedQuestion(FailedQuestion{transcriptUUID, message.text, message.id, messageId});
    log(QStringLiteral("Chat stream failed: ") + *errorText, AppLogLevel::Error, chatCategory());
}

void TranscriptChatViewModel::applyAccountBlock(const std::optional<GuardrailReply> &notice)
{
    if (!notice || !isAccountNotice(*notice))
        return;
    const QDateTime until = notice->blockedUntil
        ? QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(*notice->blockedUntil, -1e14, 1e11) * 1000.0), Qt::UTC)
        : distantFuture();
    m_accountBlockedUntil = until;
    Q_EMIT accountBlockedUntilChanged();
    announceRetry();
    if (until != distantFuture())
        expireBlock(until);
}

QCoro::Task<void> TranscriptChatViewModel::expireBlock(QDateTime until)
{
    const QPointer<TranscriptChatViewModel> self(this);
    const CancellationToken lifetime = m_lifetime.token();
    const std::chrono::milliseconds left{std::max<qint64>(0, m_clock.now().msecsTo(until))};
    try {
        auto sleeping = m_clock.sleep(left, lifetime);
        co_await std::move(sleeping);
    } catch (const std::exception &) {
        // The block is cleared below all the same, unless the model is gone.
    }
    if (!self || lifetime.isCancelled() || m_accountBlockedUntil != until)
        co_return;
    m_accountBlockedUntil.reset();
    Q_EMIT accountBlockedUntilChanged();
    announceRetry();
}

void TranscriptChatViewModel::mergeServerHistory(const QList<TranscriptChatEntry> &entries,
                                                 const QString &transcriptUUID)
{
    const QDateTime now = m_clock.now();
    TranscriptChatMessages service;
    for (const TranscriptChatEntry &entry : entries) {
        const QString text = entry.text.trimmed();
        const auto role = chatEntryRole(entry.role);
        if (text.isEmpty() || !role)
            continue;
        service.append(TranscriptChatMessage::make(*role, text, false, now));
    }
    const TranscriptChatMessages stored = storedMessages(transcriptUUID);
    TranscriptChatMessages merged = mergeChatMessageLists(service, stored);
    if (m_activeStreamTranscriptUUID == transcriptUUID && m_activeStreamMessageId) {
        const QUuid activeId = *m_activeStreamMessageId;
        const auto hasActive = [&](const TranscriptChatMessages &list) {
            return std::any_of(list.begin(), list.end(), [&](const auto &message) { return message.id == activeId; });
        };
        if (!hasActive(merged)) {
            for (const TranscriptChatMessage &message : stored)
                if (message.id == activeId)
                    merged.append(message);
        }
    }
    storeList(transcriptUUID, merged);
    clearErrorUnlessBlocked();
}

void TranscriptChatViewModel::storeList(const QString &transcriptUUID, const TranscriptChatMessages &list)
{
    m_messagesByTranscript.insert(transcriptUUID, list);
    if (m_currentTranscriptUUID == transcriptUUID)
        setMessages(list);
}

bool TranscriptChatViewModel::updateMessage(const QString &transcriptUUID, const QUuid &messageId,
                                            const std::function<void(TranscriptChatMessage &)> &change)
{
    const auto stored = m_messagesByTranscript.constFind(transcriptUUID);
    if (stored == m_messagesByTranscript.constEnd())
        return false;
    TranscriptChatMessages list = *stored;
    for (TranscriptChatMessage &message : list) {
        if (message.id != messageId)
            continue;
        change(message);
        storeList(transcriptUUID, list);
        return true;
    }
    return false;
}

void TranscriptChatViewModel::setStreaming(bool streaming)
{
    if (m_isStreaming == streaming)
        return;
    m_isStreaming = streaming;
    Q_EMIT isStreamingChanged();
    announceRetry();
}

void TranscriptChatViewModel::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void TranscriptChatViewModel::setMessages(const TranscriptChatMessages &messages)
{
    if (m_messages == messages)
        return;
    m_messages = messages;
    Q_EMIT messagesChanged();
}

void TranscriptChatViewModel::clearErrorUnlessBlocked()
{
    if (!isAccountBlocked())
        setErrorMessage(std::nullopt);
}

} // namespace quendel
