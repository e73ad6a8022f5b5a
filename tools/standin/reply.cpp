#include "standin/reply.h"

#include "standin/gate.h"
#include "standin/replystream.h"

namespace quendel::standin {

Reply Reply::json(int status, const nlohmann::json &body)
{
    return text(status, QByteArray::fromStdString(body.dump()), "application/json");
}

Reply Reply::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({"Content-Type", contentType});
    return reply;
}

Reply Reply::html(int status, const QByteArray &body)
{
    return text(status, body, "text/html; charset=utf-8");
}

Reply Reply::redirect(const QByteArray &location, int status)
{
    Reply reply;
    reply.status = status;
    reply.headers.append({"Location", location});
    return reply;
}

Reply Reply::streamed(std::shared_ptr<ReplyStream> stream, int status, const QByteArray &contentType)
{
    Reply reply;
    reply.status = status;
    reply.stream = std::move(stream);
    reply.headers.append({"Content-Type", contentType});
    return reply;
}

Reply Reply::raw(const QByteArray &head, const QByteArray &repeated, qint64 repeats)
{
    Reply reply;
    reply.rawHead = head;
    reply.rawRepeated = repeated;
    reply.rawRepeats = repeats;
    return reply;
}

Reply Reply::endless(const QByteArray &piece, const QByteArray &contentType)
{
    Reply reply;
    reply.endlessPiece = piece.isEmpty() ? QByteArray("0") : piece;
    reply.headers.append({"Content-Type", contentType});
    return reply;
}

Reply Reply::eventStream(std::shared_ptr<ReplyStream> stream)
{
    return streamed(std::move(stream), 200, "text/event-stream").withHeader("Cache-Control", "no-cache");
}

Reply Reply::closeConnection()
{
    Reply reply;
    reply.closeWithoutAnswer = true;
    return reply;
}

Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

Reply &Reply::heldBy(std::shared_ptr<Gate> holdingGate)
{
    gate = std::move(holdingGate);
    return *this;
}

Reply &Reply::delayedBy(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace quendel::standin
