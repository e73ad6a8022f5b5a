/*
 * Requests the answer to one question and turns its event lines into text, notice, finished and
 * failed signals. start awaits an access token, sendRequest opens the reply, and each change of
 * the reply runs readLines, which passes lines to handleLine before it looks at how the reply
 * ended. Text gathers in m_pending until flushPending emits it. Each ending sets m_over, which
 * later callbacks and resumed coroutines check. A signal's handler may cancel or delete the
 * stream, so a QPointer is tested after an emission wherever more work follows.
 */
#include "transcripts/chat/transcriptchatstream.h"

#include "api/apierror.h"
#include "api/json/jsondecodingerror.h"
#include "api/json/jsonparser.h"
#include "api/streamerror.h"
#include "core/applog.h"
#include "transcripts/chat/chatstreampayload.h"
#include "transcripts/chat/transcriptchatrequest.h"

#include <QNetworkRequest>

namespace quendel {

namespace {

/// The notice a body or payload carries, when it is a JSON object that reads as one.
std::optional<GuardrailReply> decodeNotice(const QByteArray &bytes)
{
    // A failed decoding is an ordinary result here and means that the bytes hold no notice.
    try {
        return decodeJson<GuardrailReply>(bytes);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

TranscriptChatStream::TranscriptChatStream(AccessTokenProviding &tokens, Clock &clock, Setup setup, QObject *parent)
    : QObject(parent)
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
    // The task isn't awaited: run executes up to its first suspension and then continues on its
    // own.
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
        // self is tested first, because the stream may have been destroyed during the wait and
        // m_over could then no longer be read.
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
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "text/event-stream");
    if (m_setup.workspaceUUID)
        request.setRawHeader("X-Workspace-UUID", m_setup.workspaceUUID->toUtf8());
    request.setRawHeader("Idempotency-Key", m_setup.messageId.toString(QUuid::WithoutBraces).toUpper().toUtf8());
    const QByteArray body = TranscriptChatRequest{m_setup.transcriptUUID, m_setup.question}.encoded();

    // The log gets the question's length, not its text.
    log(QStringLiteral("Chat request started for transcript ") + m_setup.transcriptUUID + QStringLiteral(". queryLength=")
            + QString::number(questionLength(m_setup.question)),
        AppLogLevel::Info, QStringLiteral("chat"));

    StreamedReply::Limits limits;
    limits.maxBodyBytes = maxAnswerBytes;
    limits.maxLineBytes = maxLineBytes;
    limits.maxErrorBodyBytes = maxErrorBodyBytes;
    limits.lineTimeout = m_setup.deadlines.line;
    limits.overallTimeout = m_setup.deadlines.answer;
    m_reply = new StreamedReply(request, "POST", body, limits, this);
    connect(m_reply, &StreamedReply::changed, this, &TranscriptChatStream::readLines);
}

void TranscriptChatStream::readLines()
{
    if (m_over || !m_reply)
        return;
    if (!m_status) {
        m_status = m_reply->status();
        // The first status starts the flush interval, so text that comes right behind it is
        // batched too.
        if (m_status)
            m_lastFlush = m_clock.now();
    }
    const QPointer<TranscriptChatStream> self(this);
    // Lines already received are handled before the end is examined, so a closing event that
    // arrives together with the end of the connection still completes the answer.
    while (const std::optional<QByteArray> line = m_reply->nextLine()) {
        const bool goesOn = handleLine(*line);
        if (!self || !goesOn)
            return;
    }
    switch (m_reply->end()) {
    case StreamedReply::End::Running:
        // The next change of the reply calls this again for further lines.
        return;
    case StreamedReply::End::Complete:
        replyFinished();
        return;
    case StreamedReply::End::TooLarge:
        failUnreadable(QStringLiteral("sent an answer longer than ") + QString::number(maxAnswerBytes)
                           + QStringLiteral(" bytes"),
                       APIError::invalidResponse().text());
        return;
    case StreamedReply::End::OverlongLine:
        failUnreadable(QStringLiteral("sent a line longer than ") + QString::number(maxLineBytes)
                           + QStringLiteral(" bytes"),
                       APIError::invalidResponse().text());
        return;
    case StreamedReply::End::Unreadable:
        failUnreadable(QStringLiteral("sent an answer in an encoding that could not be read"),
                       APIError::invalidResponse().text());
        return;
    }
}

void TranscriptChatStream::replyFinished()
{
    if (const std::exception_ptr failure = m_reply->failure()) {
        // A stream cut off mid-way: text not yet handed on is lost.
        m_pending.clear();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            fail(errorText(error));
        }
        return;
    }
    const std::optional<int> status = m_reply->finalStatus();
    if (!status) {
        fail(APIError::invalidResponse().text());
        return;
    }
    m_status = status;
    if (*status < 200 || *status > 299) {
        failWithStatus(*status);
        return;
    }
    // A success that ends without the event that ends an answer brought no whole answer.
    m_pending.clear();
    // These two statuses have no content by definition, so there was no answer to cut off; a 200
    // that gets here counts as cut.
    const bool noBody = *status == 204 || *status == 205;
    fail(StreamError(noBody ? StreamError::Kind::NoAnswer : StreamError::Kind::Cut).text());
}

bool TranscriptChatStream::handleLine(const QByteArray &line)
{
    // Checked before the conversion, since fromUtf8 would replace invalid bytes without reporting
    // them.
    if (!QByteArrayView(line).isValidUtf8()) {
        failUnreadable(QStringLiteral("sent a line that is not UTF-8 text"), StreamError(StreamError::Kind::NotText).text());
        return false;
    }
    // A line without a payload is skipped and reading goes on.
    const auto payload = chatSSELinePayload(QString::fromUtf8(line));
    if (!payload)
        return true;
    const QPointer<TranscriptChatStream> self(this);
    if (const auto notice = decodeNotice(payload->trimmed().toUtf8()); notice && notice->description) {
        Q_EMIT noticeArrived(*notice);
        if (!self || m_over)
            return false;
    }
    // A payload that carried a notice is parsed as an event as well, so it can still add text or
    // end the answer.
    const auto event = parseStreamPayload(*payload);
    if (!event)
        return true;
    switch (event->kind) {
    case ChatStreamEvent::Kind::Text:
        queueText(event->text);
        return self && !m_over;
    case ChatStreamEvent::Kind::Error:
        // Text received before the error is handed on first; its handler may already end the
        // stream, and then no failure is reported.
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
    // With an interval of 35 ms, text arriving 50 ms after the last flush goes out at once. After
    // 10 ms a wait of 25 ms is armed, and text arriving meanwhile joins m_pending without arming a
    // second one.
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
    // Cleared before the flush, so that text queued from its handler can arm a new wait.
    m_flushArmed = false;
    flushPending();
}

void TranscriptChatStream::flushPending()
{
    m_lastFlush = m_clock.now();
    if (m_pending.isEmpty())
        return;
    // The batch leaves m_pending before the signal goes out, so a handler that re-enters can't
    // emit it twice, and no member is touched afterwards.
    Q_EMIT textArrived(std::exchange(m_pending, {}));
}

void TranscriptChatStream::finishAnswer()
{
    const QPointer<TranscriptChatStream> self(this);
    flushPending();
    if (!self || m_over)
        return;
    // Set only after the last flush, whose handler may have cancelled; the reply is closed before
    // finished is emitted, so no further line can be read.
    m_over = true;
    m_cancellation.renew();
    closeReply(Closing::AnswerComplete);
    Q_EMIT finished();
}

void TranscriptChatStream::fail(const QString &errorText)
{
    // The state is settled and the reply closed before the signal, because its handler may delete
    // the stream.
    m_over = true;
    m_cancellation.renew();
    closeReply();
    Q_EMIT failed(errorText);
}

void TranscriptChatStream::failUnreadable(const QString &why, const QString &errorText)
{
    log(QStringLiteral("Chat stream for transcript ") + m_setup.transcriptUUID + u' ' + why
            + QStringLiteral("; the answer was stopped."),
        AppLogLevel::Error, QStringLiteral("chat"));
    // The answer up to there stays, as after an error the service reports.
    const QPointer<TranscriptChatStream> self(this);
    flushPending();
    if (self && !m_over)
        fail(errorText);
}

void TranscriptChatStream::failWithStatus(int status)
{
    // Read before fail, which closes the reply and clears m_reply.
    const std::optional<GuardrailReply> notice = decodeNotice(m_reply->errorBody());
    const QPointer<TranscriptChatStream> self(this);
    if (notice) {
        Q_EMIT noticeArrived(*notice);
        if (!self || m_over)
            return;
    }
    fail(APIError::serverError(status, notice ? notice->userMessage() : std::nullopt).text());
}

void TranscriptChatStream::closeReply(Closing closing)
{
    if (!m_reply)
        return;
    StreamedReply *reply = m_reply;
    // The member is cleared and the signals are disconnected before finish or abort, so a change
    // they cause can't re-enter readLines.
    m_reply = nullptr;
    reply->disconnect(this);
    closing == Closing::AnswerComplete ? reply->finish() : reply->abort();
    // Deletion is deferred because this can run inside the reply's own changed signal.
    reply->deleteLater();
}

} // namespace quendel
