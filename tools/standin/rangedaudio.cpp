#include "standin/rangedaudio.h"

namespace quendel::standin {

namespace {

/// First and last byte of a single "bytes=a-b" or "bytes=a-" range; none when it is not one.
std::optional<std::pair<qint64, qint64>> requestedRange(const QByteArray &value, qint64 size)
{
    if (!value.startsWith("bytes="))
        return std::nullopt;
    const QByteArray spec = value.mid(6);
    const qsizetype dash = spec.indexOf('-');
    if (dash <= 0 || spec.contains(','))
        return std::nullopt;
    bool ok = false;
    const qint64 first = spec.left(dash).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    qint64 last = size - 1;
    if (dash + 1 < spec.size()) {
        last = std::min(spec.mid(dash + 1).toLongLong(&ok), size - 1);
        if (!ok)
            return std::nullopt;
    }
    return std::make_pair(first, last);
}

} // namespace

Reply rangedAudioReply(const RecordedRequest &request, const QByteArray &audio, const QByteArray &contentType)
{
    const qint64 size = audio.size();
    if (request.method == "HEAD") {
        Reply reply = Reply::text(200, QByteArray(), contentType);
        return reply.withHeader("Content-Length", QByteArray::number(size)).withHeader("Accept-Ranges", "bytes");
    }
    const QByteArray range = request.header("Range");
    if (range.isEmpty())
        return Reply::text(200, audio, contentType).withHeader("Accept-Ranges", "bytes");
    const auto bytes = requestedRange(range, size);
    if (!bytes || bytes->first >= size || bytes->second < bytes->first) {
        Reply refused = Reply::text(416, QByteArray(), contentType);
        return refused.withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    }
    Reply reply = Reply::text(206, audio.mid(bytes->first, bytes->second - bytes->first + 1), contentType);
    return reply.withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(bytes->first) + '-'
                                         + QByteArray::number(bytes->second) + '/' + QByteArray::number(size));
}

void installRangedAudioRoute(StandinServer &server, const QByteArray &pattern, QByteArray audio,
                             std::optional<QByteArray> bearer, const QByteArray &contentType)
{
    // The header a request must carry, empty when any will do.
    const QByteArray authorization = bearer ? "Bearer " + *bearer : QByteArray();
    const auto handler = [audio = std::move(audio), authorization, contentType](const RecordedRequest &request) {
        if (!authorization.isEmpty() && request.header("Authorization") != authorization)
            return Reply::json(401, {{"message", "Unauthorized"}});
        return rangedAudioReply(request, audio, contentType);
    };
    server.on("HEAD", pattern, handler);
    server.on("GET", pattern, handler);
}

} // namespace quendel::standin
