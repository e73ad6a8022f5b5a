// The Ask model's run event stream: one connection after another to a run's server-sent events,
// each event applied to the open conversation, with waits and a forced token refresh after
// failures, and a reload of the conversation when the run is over.

#include "ask/engine/askeventlinereader.h"
#include "ask/engine/askquendelmodel.h"

#include "api/json/jsonparser.h"
#include "api/streamedreply.h"
#include "core/localizedtext.h"

#include <QNetworkRequest>
#include <QPointer>
#include <chrono>

namespace quendel::ask {

namespace {

/// The most of a refused stream's body that is read.
constexpr qint64 refusedBodyLimit = 65'536;
/// Failed attempts in a row before the stream gives up.
constexpr int maxFailedAttempts = 3;
/// The longest line of a run's event stream, as for a transcript's chat; a longer one fails the stream.
constexpr qsizetype maxEventLineBytes = 1'048'576;
/// The most a run's event stream may bring over all its connections, inflated: far more than a real
/// answer's events, and a stream past it fails (a service that closes each connection just under a
/// limit of its own would otherwise be read without end).
constexpr qint64 maxEventStreamBytes = 4 * 1'048'576;

/// A stream that cannot be read on (past a limit, or unreadable): reconnecting would read the same.
bool isUnreadableStream(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AskClientError &error) {
        return error.code() == unreadableStreamCode();
    } catch (...) {
    }
    return false;
}

/// The notice of a failure that blocks the account: an Ask error whose notice names an account code.
std::optional<GuardrailReply> accountNotice(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AskClientError &error) {
        if (error.notice() && isAccountCode(error.notice()->description.value_or(QString())))
            return error.notice();
    } catch (...) {
    }
    return std::nullopt;
}

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return errorText(error);
    } catch (...) {
        return AskClientError(QStringLiteral("stream_failed")).errorDescription();
    }
}

} // namespace

void AskQuendelModel::startRunStream(QString runID)
{
    cancelStream();
    const CancellationToken token;
    m_streamTask = token;
    streamRunEvents(std::move(runID), m_generation, token);
}

QCoro::Task<void> AskQuendelModel::streamRunEvents(QString runID, QUuid generation, CancellationToken token)
{
    QPointer<AskQuendelModel> self(this);
    Clock &clock = m_clock;
    const auto stopped = [&] { return !self || token.isCancelled() || self->m_generation != generation; };
    int failedAttempts = 0;
    qint64 spentBytes = 0;
    while (!stopped()) {
        std::exception_ptr failure;
        ConnectionEnd end = ConnectionEnd::Stopped;
        try {
            // The connection after a first failure forces a token refresh.
            auto reading = readEventStream(runID, generation, token, failedAttempts == 1, spentBytes);
            end = co_await std::move(reading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (stopped())
            co_return;
        if (!failure) {
            if (end == ConnectionEnd::Terminal) {
                // The run is over: the service's final copy of the conversation replaces the streamed one.
                try {
                    auto refreshing = refreshConversation(generation, token);
                    co_await std::move(refreshing);
                } catch (...) {
                }
                co_return;
            }
            if (end == ConnectionEnd::Stopped)
                co_return;
            // The service closed the stream: reconnect at once.
            failedAttempts = 0;
            continue;
        }
        if (isCancellation(failure))
            co_return;
        if (const std::optional<GuardrailReply> notice = accountNotice(failure)) {
            applyAccountBlock(notice);
            setError(failureText(failure));
            setProgress(std::nullopt);
            co_return;
        }
        if (isUnreadableStream(failure) || ++failedAttempts > maxFailedAttempts) {
            try {
                auto refreshing = refreshConversation(generation, token);
                co_await std::move(refreshing);
            } catch (...) {
                // The reload is a courtesy; the failure being handled is what counts.
            }
            if (stopped())
                co_return;
            if (!m_run || m_run->isActive())
                setError(failureText(failure));
            co_return;
        }
        try {
            auto waiting = clock.sleep(std::chrono::seconds(failedAttempts), token);
            co_await std::move(waiting);
        } catch (...) {
            // A wait cut short counts as finished.
        }
    }
}

QCoro::Task<AskQuendelModel::ConnectionEnd> AskQuendelModel::readEventStream(QString runID, QUuid generation,
                                                                              CancellationToken token, bool forceRefresh,
                                                                              qint64 &spentBytes)
{
    QPointer<AskQuendelModel> self(this);
    const auto guard = [&] {
        if (!self || token.isCancelled())
            throw CancellationError();
    };
    AccessTokenProviding &tokens = m_api.tokens();
    QString accessToken;
    if (forceRefresh) {
        auto refreshing = tokens.refreshAccessToken(true);
        accessToken = co_await std::move(refreshing);
    } else {
        auto getting = tokens.validAccessToken();
        accessToken = co_await std::move(getting);
    }
    guard();
    if (m_generation != generation)
        co_return ConnectionEnd::Stopped;

    if (spentBytes >= maxEventStreamBytes)
        throw AskClientError(unreadableStreamCode());
    QNetworkRequest request(m_api.eventsURL(runID));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    StreamedReply::Limits limits;
    limits.maxBodyBytes = maxEventStreamBytes - spentBytes;
    limits.maxLineBytes = maxEventLineBytes;
    limits.maxErrorBodyBytes = refusedBodyLimit;
    limits.lastSuccessStatus = 200;
    limits.lineTimeout = m_streamDeadlines.line;
    limits.overallTimeout = m_streamDeadlines.connection;
    StreamedReply reply(request, "GET", QByteArray(), limits);
    // However the connection ends, what it brought counts against the run's limit.
    const struct Spending {
        StreamedReply &reply;
        qint64 &spent;
        ~Spending() { spent += reply.bodyBytes(); }
    } spending{reply, spentBytes};
    // The stop wakes the wait below, which then finds the token cancelled.
    const CancellationToken::Registration aborting = token.onCancel([&reply] { reply.abort(); });

    while (!reply.status() && reply.end() == StreamedReply::End::Running) {
        auto change = reply.nextChange();
        co_await change;
        guard();
    }
    const std::optional<int> status = reply.status();
    if (!status) {
        if (const std::exception_ptr failure = reply.failure())
            std::rethrow_exception(failure);
        throw AskClientError(QStringLiteral("invalid_response"));
    }
    if (*status != 200) {
        while (reply.end() == StreamedReply::End::Running) {
            auto change = reply.nextChange();
            co_await change;
            guard();
        }
        throw AskClientError::fromFailedReply(reply.errorBody());
    }

    AskEventLineReader events;
    bool appliedAnEvent = false;
    while (true) {
        guard();
        if (m_generation != generation)
            co_return ConnectionEnd::Stopped;
        const std::optional<QByteArray> line = reply.nextLine();
        if (!line) {
            switch (reply.end()) {
            case StreamedReply::End::Running: {
                auto change = reply.nextChange();
                co_await change;
                continue;
            }
            case StreamedReply::End::Complete:
                // A connection that broke is a failure.
                if (const std::exception_ptr failure = reply.failure())
                    std::rethrow_exception(failure);
                // A connection closed before it brought anything is no progress: reconnecting at
                // once, without end, would only hammer the service.
                if (!appliedAnEvent)
                    throw AskClientError(QStringLiteral("stream_failed"));
                co_return ConnectionEnd::CleanEnd;
            case StreamedReply::End::TooLarge:
            case StreamedReply::End::OverlongLine:
            case StreamedReply::End::Unreadable:
                throw AskClientError(unreadableStreamCode());
            }
        }
        const std::optional<AskEventLineReader::Event> event = events.take(*line);
        if (!event)
            continue;
        const AskStreamPayload payload = decodeJson<AskStreamPayload>(event->data);
        if (event->name == QLatin1String("error")) {
            // The notice is the event's data itself, not its "guardrail" member.
            std::optional<GuardrailReply> notice =
                tolerant([&] { return std::optional(decodeJson<GuardrailReply>(event->data)); });
            throw AskClientError(payload.errorCode.value_or(QStringLiteral("stream_failed")), std::move(notice));
        }
        applyStreamEvent(event->name, payload);
        appliedAnEvent = true;
        if (event->name == QLatin1String("invalidated"))
            co_return ConnectionEnd::Stopped;
        if (event->name == QLatin1String("done")) {
            // The body's end follows: its connection can serve the next request.
            reply.finish();
            co_return ConnectionEnd::Terminal;
        }
    }
}

QCoro::Task<void> AskQuendelModel::refreshConversation(QUuid generation, std::optional<CancellationToken> token)
{
    if (!m_conversationID)
        co_return;
    QPointer<AskQuendelModel> self(this);
    auto loading = m_api.conversation(*m_conversationID);
    const AskConversation conversation = co_await std::move(loading);
    if (!self || (token && token->isCancelled()) || m_generation != generation)
        co_return;
    showConversationMessages(conversation);
    setRun(conversation.run);
    applyGuardrailFailure();
}

void AskQuendelModel::applyStreamEvent(const QString &name, const AskStreamPayload &payload)
{
    if (name == QLatin1String("invalidated")) {
        setMessages({});
        setRun(std::nullopt);
        setProgress(std::nullopt);
        setError(AskClientError(QStringLiteral("source_unavailable")).errorDescription());
        return;
    }
    if (name == QLatin1String("progress") && payload.examined && payload.total) {
        const QString key = QStringLiteral("Analyzed %lld of %lld recordings");
        setProgress(localizedText(key, key, {QString::number(*payload.examined), QString::number(*payload.total)}));
        return;
    }
    const qsizetype index = lastAssistantIndex();
    if (index < 0)
        return;
    QList<AskMessage> messages = m_messages;
    AskMessage &answer = messages[index];
    if (name == QLatin1String("snapshot")) {
        answer.text = payload.text.value_or(QString());
        answer.citations = payload.citations;
    } else if (name == QLatin1String("delta")) {
        answer.text += payload.text.value_or(QString());
    } else if (name == QLatin1String("reset")) {
        answer.text.clear();
    } else if (name == QLatin1String("citations")) {
        answer.citations = payload.citations;
    } else if (name == QLatin1String("done")) {
        answer.status = payload.state.value_or(QStringLiteral("complete"));
        setMessages(std::move(messages));
        applyDone(payload);
        return;
    } else {
        return;
    }
    setMessages(std::move(messages));
}

void AskQuendelModel::applyDone(const AskStreamPayload &payload)
{
    if (m_run) {
        AskRun run;
        run.id = m_run->id;
        run.state = payload.state.value_or(QStringLiteral("complete"));
        run.errorCode = payload.errorCode;
        run.guardrail = payload.guardrail;
        setRun(std::move(run));
    }
    setProgress(std::nullopt);
    if (!payload.errorCode || applyGuardrailFailure())
        return;
    applyAccountBlock(payload.guardrail);
    setError(AskClientError(*payload.errorCode, payload.guardrail).errorDescription());
}

} // namespace quendel::ask
