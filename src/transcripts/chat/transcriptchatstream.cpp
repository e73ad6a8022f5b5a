#include "transcripts/chat/transcriptchatstream.h"

#include "api/apierror.h"
#include "api/json/jsondecodingerror.h"
#include "api/json/jsonparser.h"
#include "api/replystatus.h"
#include "core/applog.h"
#include "transcripts/chat/chatstreampayload.h"
#include "transcripts/chat/transcriptchatrequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace quendel {

namespace {

constexpr int requestTimeoutMs = 60'000;

/// The notice a body or payload carries, when it is a JSON object that reads as one.
std::optional<GuardrailReply> decodeNotice(const QByteArray &bytes)
{
    try {
        return decodeJson<GuardrailReply>(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

TranscriptChatStream::TranscriptChatStream(QNetworkAccessManager &network, AccessTokenProviding &tokens, Clock &clock,
                                           Setup setup, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_tokens(tokens)
    , m_clock(clock)
    , m_setup(std::move(setup))
{
}

TranscriptChatStream::~TranscriptChatStream()
{
    closeReply();
}

void TranscriptChatStream::start()
{
    run();
}

void TranscriptChatStream::cancel()
{
    m_over = true;
    m_pending.clear();
    m_cancellation.renew();
    closeReply();
}

QCoro::Task<void> TranscriptChatStream::run()
{
    const QPointer<TranscriptChatStream> self(this);
    const CancellationToken token = m_cancellation.token();
    QString accessToken;
    try {
        auto fetching = m_tokens.validAccessToken();
        accessToken = co_await std::move(fetching);
    } catch (const std::exception &error) {
        if (!self || token.isCancelled() || m_over)
            co_return;
        // Abandoned work (a changed session) ends the answer quietly.
        if (isCancellation(error)) {
            m_over = true;
            Q_EMIT finished();
        } else {
            fail(errorText(error));
        }
        co_return;
    }
    if (!self || token.isCancelled() || m_over)
        co_return;
    sendRequest(accessToken);
}

void TranscriptChatStream::sendRequest(const QString &token)
{
    QNetworkRequest request(m_setup.chatURL);
    request.setTransferTimeout(requestTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "text/event-stream");
    if (m_setup.workspaceUUID)
        request.setRawHeader("X-Workspace-UUID", m_setup.workspaceUUID->toUtf8());
    request.setRawHeader("Idempotency-Key", m_setup.messageId.toString(QUuid::WithoutBraces).toUpper().toUtf8());
    const QByteArray body = TranscriptChatRequest{m_setup.transcriptUUID, m_setup.question}.encoded();

    log(QStringLiteral("Chat request started for transcript ") + m_setup.transcriptUUID + QStringLiteral(". queryLength=")
            + QString::number(questionLength(m_setup.question)),
        AppLogLevel::Info, QStringLiteral("chat"));

    m_reply = m_network.post(request, body);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::readyRead, this, &TranscriptChatStream::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &TranscriptChatStream::replyFinished);
}

void TranscriptChatStream::readAvailable()
{
    if (m_over || !m_reply)
        return;
    if (!m_status) {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return; // the head is not complete yet
        m_status = status.toInt();
        m_lastFlush = m_clock.now();
    }
    if (*m_status < 200 || *m_status > 299) {
        // Only the first bytes are kept; the rest is read past, so the reply ends in its own time.
        m_errorBody += m_reply->read(maxErrorBodyBytes - m_errorBody.size());
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    m_lines.append(m_reply->readAll());
    while (const std::optional<QByteArray> line = m_lines.nextLine()) {
        const QPointer<TranscriptChatStream> self(this);
        const bool goesOn = handleLine(*line);
        if (!self || !goesOn)
            return;
    }
    if (m_lines.overlong())
        failWithOverlongLine();
}

void TranscriptChatStream::replyFinished()
{
    if (m_over || !m_reply)
        return;
    std::optional<int> status;
    try {
        status = finishedReplyStatus(*m_reply);
    } catch (const std::exception &error) {
        // A stream cut off mid-way: text not yet handed on is lost.
        m_pending.clear();
        fail(errorText(error));
        return;
    }
    if (!status) {
        fail(APIError::invalidResponse().text());
        return;
    }
    const QPointer<TranscriptChatStream> self(this);
    readAvailable();
    if (!self || m_over)
        return;
    m_status = status;
    if (*status < 200 || *status > 299) {
        failWithStatus(*status);
        return;
    }
    if (const QByteArray last = m_lines.takeRest(); !last.isEmpty()) {
        if (!handleLine(last) || !self)
            return;
    }
    finishAnswer();
}

bool TranscriptChatStream::handleLine(const QByteArray &line)
{
    const auto payload = chatSSELinePayload(QString::fromUtf8(line));
    if (!payload)
        return true;
    const QPointer<TranscriptChatStream> self(this);
    if (const auto notice = decodeNotice(payload->trimmed().toUtf8()); notice && notice->description) {
        Q_EMIT noticeArrived(*notice);
        if (!self || m_over)
            return false;
    }
    const auto event = parseStreamPayload(*payload);
    if (!event)
        return true;
    switch (event->kind) {
    case ChatStreamEvent::Kind::Text:
        queueText(event->text);
        return self && !m_over;
    case ChatStreamEvent::Kind::Error:
        flushPending();
        if (self && !m_over)
            fail(event->text);
        return false;
    case ChatStreamEvent::Kind::Done:
        finishAnswer();
        return false;
    }
    return true;
}

void TranscriptChatStream::queueText(const QString &text)
{
    m_pending += text;
    if (m_pending.isEmpty())
        return;
    const auto interval = m_setup.flushInterval;
    const std::chrono::milliseconds elapsed{m_lastFlush.msecsTo(m_clock.now())};
    if (elapsed >= interval) {
        flushPending();
    } else if (!m_flushArmed) {
        m_flushArmed = true;
        flushLater(interval - elapsed);
    }
}

QCoro::Task<void> TranscriptChatStream::flushLater(std::chrono::milliseconds wait)
{
    const QPointer<TranscriptChatStream> self(this);
    const CancellationToken token = m_cancellation.token();
    try {
        auto sleeping = m_clock.sleep(wait, token);
        co_await std::move(sleeping);
    } catch (const std::exception &) {
        co_return; // the stream ended or was cancelled
    }
    if (!self || m_over)
        co_return;
    m_flushArmed = false;
    flushPending();
}

void TranscriptChatStream::flushPending()
{
    m_lastFlush = m_clock.now();
    if (m_pending.isEmpty())
        return;
    Q_EMIT textArrived(std::exchange(m_pending, {}));
}

void TranscriptChatStream::finishAnswer()
{
    const QPointer<TranscriptChatStream> self(this);
    flushPending();
    if (!self || m_over)
        return;
    m_over = true;
    m_cancellation.renew();
    closeReply();
    Q_EMIT finished();
}

void TranscriptChatStream::fail(const QString &errorText)
{
    m_over = true;
    m_cancellation.renew();
    closeReply();
    Q_EMIT failed(errorText);
}

void TranscriptChatStream::failWithOverlongLine()
{
    log(QStringLiteral("Chat stream for transcript ") + m_setup.transcriptUUID
            + QStringLiteral(" sent a line longer than ") + QString::number(maxLineBytes)
            + QStringLiteral(" bytes; the answer was stopped."),
        AppLogLevel::Error, QStringLiteral("chat"));
    // The answer up to that line stays, as after an error the service reports.
    const QPointer<TranscriptChatStream> self(this);
    flushPending();
    if (self && !m_over)
        fail(APIError::invalidResponse().text());
}

void TranscriptChatStream::failWithStatus(int status)
{
    const std::optional<GuardrailReply> notice = decodeNotice(m_errorBody);
    const QPointer<TranscriptChatStream> self(this);
    if (notice) {
        Q_EMIT noticeArrived(*notice);
        if (!self || m_over)
            return;
    }
    fail(APIError::serverError(status, notice ? notice->userMessage() : std::nullopt).text());
}

void TranscriptChatStream::closeReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

} // namespace quendel
