// The Ask model's run event stream: one connection after another to a run's server-sent events,
// each event applied to the open conversation, with waits and a forced token refresh after
// failures, and a reload of the conversation when the run is over.

#include "ask/engine/askeventlinereader.h"
#include "ask/engine/askquendelmodel.h"

#include "api/json/jsonparser.h"
#include "api/replystatus.h"
#include "api/streamlinereader.h"
#include "core/localizedtext.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <chrono>
#include <memory>

namespace quendel::ask {

namespace {

/// The most of a refused stream's body that is read.
constexpr qint64 refusedBodyLimit = 65'536;
/// Failed attempts in a row before the stream gives up.
constexpr int maxFailedAttempts = 3;
/// The longest line of a run's event stream, as for a transcript's chat; a longer one fails the stream.
constexpr qsizetype maxEventLineBytes = 1'048'576;
/// The most a stream's reply holds unread, and the most read at once.
constexpr qint64 streamReadBytes = 64 * 1024;

/// Resumes a waiting coroutine when its reply has news (headers, data, its end) or is destroyed,
/// always from the event loop, so the coroutine never runs inside the network code's signals.
class ReplyActivity {
public:
    explicit ReplyActivity(QNetworkReply *reply)
        : m_reply(reply)
    {
    }
    bool await_ready() const noexcept { return !m_reply; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        struct Links {
            QList<QMetaObject::Connection> connections;
            bool resumed = false;
        };
        auto links = std::make_shared<Links>();
        const auto resume = [waiter, links] {
            if (std::exchange(links->resumed, true))
                return;
            for (const QMetaObject::Connection &connection : std::as_const(links->connections))
                QObject::disconnect(connection);
            waiter.resume();
        };
        QNetworkReply *reply = m_reply.data();
        links->connections = {
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, resume, Qt::QueuedConnection),
            QObject::connect(reply, &QNetworkReply::readyRead, reply, resume, Qt::QueuedConnection),
            QObject::connect(reply, &QNetworkReply::finished, reply, resume, Qt::QueuedConnection),
            QObject::connect(reply, &QObject::destroyed, QCoreApplication::instance(), resume, Qt::QueuedConnection),
        };
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> m_reply;
};

/// Closes a connection on every way out: aborts it when unfinished, then deletes it.
struct StreamConnection {
    QPointer<QNetworkReply> reply;

    ~StreamConnection()
    {
        if (!reply)
            return;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

std::optional<int> statusOf(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::optional(status.toInt()) : std::nullopt;
}

/// A stream that cannot be read on (a line past the limit): reconnecting would read the same.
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
    while (!stopped()) {
        std::exception_ptr failure;
        ConnectionEnd end = ConnectionEnd::Stopped;
        try {
            // The connection after a first failure forces a token refresh.
            auto reading = readEventStream(runID, generation, token, failedAttempts == 1);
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
                                                                              CancellationToken token, bool forceRefresh)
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

    QNetworkRequest request(m_api.eventsURL(runID));
    request.setTransferTimeout(AskAPI::timeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    StreamConnection connection{m_api.network().get(request)};
    connection.reply->setReadBufferSize(streamReadBytes);
    const CancellationToken::Registration aborting = abortOnCancel(connection.reply, token);

    while (connection.reply && !connection.reply->isFinished() && !statusOf(*connection.reply))
        co_await ReplyActivity(connection.reply);
    guard();
    if (!connection.reply)
        throw CancellationError();
    QNetworkReply *reply = connection.reply.data();
    std::optional<int> status = statusOf(*reply);
    if (!status && reply->isFinished())
        status = finishedReplyStatus(*reply); // throws for a failed transfer
    if (!status)
        throw AskClientError(QStringLiteral("invalid_response"));
    if (*status != 200) {
        while (connection.reply && !connection.reply->isFinished() && connection.reply->bytesAvailable() < refusedBodyLimit)
            co_await ReplyActivity(connection.reply);
        guard();
        if (!connection.reply)
            throw CancellationError();
        throw AskClientError::fromFailedReply(connection.reply->read(refusedBodyLimit));
    }

    AskEventLineReader events;
    StreamLineReader lines(maxEventLineBytes);
    while (true) {
        while (true) {
            guard();
            if (m_generation != generation)
                co_return ConnectionEnd::Stopped;
            std::optional<QByteArray> line = lines.nextLine();
            if (!line) {
                if (lines.overlong())
                    throw AskClientError(unreadableStreamCode());
                // A read at a time, so that a line that never ends is caught at the limit.
                const QByteArray arrived = reply->read(streamReadBytes);
                if (!arrived.isEmpty()) {
                    lines.append(arrived);
                    continue;
                }
                if (!reply->isFinished())
                    break;
                line = lines.takeRest();
                if (line->isEmpty())
                    break;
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
            if (event->name == QLatin1String("invalidated"))
                co_return ConnectionEnd::Stopped;
            if (event->name == QLatin1String("done"))
                co_return ConnectionEnd::Terminal;
        }
        if (reply->isFinished()) {
            finishedReplyStatus(*reply); // a connection that broke is a failure
            co_return ConnectionEnd::CleanEnd;
        }
        co_await ReplyActivity(reply);
        guard();
        if (!connection.reply)
            throw CancellationError();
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
