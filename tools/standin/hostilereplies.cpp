#include "standin/hostilereplies.h"

#include "standin/replystream.h"

#include <QThread>
#include <QTimer>
#include <functional>
#include <zlib.h>

namespace quendel::standin {

namespace {

/// Compresses `size` bytes that `pieceAt` gives a piece at a time, as gzip.
QByteArray gzip(qint64 size, const std::function<QByteArrayView(qint64 offset)> &pieceAt)
{
    z_stream deflater{};
    // 15 + 16: a gzip header and trailer around the deflated data.
    deflateInit2(&deflater, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray compressed;
    QByteArray out(64 * 1024, Qt::Uninitialized);
    qint64 offset = 0;
    bool finished = false;
    while (!finished) {
        QByteArrayView piece;
        if (offset < size) {
            piece = pieceAt(offset);
            piece = piece.first(std::min<qint64>(size - offset, piece.size()));
        }
        offset += piece.size();
        const int flush = offset >= size ? Z_FINISH : Z_NO_FLUSH;
        deflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
        deflater.avail_in = uInt(piece.size());
        do {
            deflater.next_out = reinterpret_cast<Bytef *>(out.data());
            deflater.avail_out = uInt(out.size());
            finished = deflate(&deflater, flush) == Z_STREAM_END;
            compressed.append(out.constData(), out.size() - qsizetype(deflater.avail_out));
        } while (deflater.avail_out == 0);
    }
    deflateEnd(&deflater);
    return compressed;
}

} // namespace

Reply gzipped(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray compressed = gzip(body.size(), [&body](qint64 offset) { return QByteArrayView(body).sliced(offset); });
    return Reply::text(200, compressed, contentType).withHeader("Content-Encoding", "gzip");
}

Reply compressedBomb(qint64 inflatedBytes, const QByteArray &contentType)
{
    const QByteArray zeros(1024 * 1024, '\0');
    const QByteArray compressed = gzip(inflatedBytes, [&zeros](qint64) { return QByteArrayView(zeros); });
    return Reply::text(200, compressed, contentType).withHeader("Content-Encoding", "gzip");
}

StandinServer::Handler dripping(const QByteArray &piece, std::chrono::milliseconds interval,
                                const QByteArray &contentType)
{
    return [piece, interval, contentType](const RecordedRequest &) {
        auto stream = std::make_shared<ReplyStream>();
        stream->write(piece);
        // Lives on the server thread and goes once the client has gone, or with the thread when the
        // server stops first.
        auto *timer = new QTimer;
        QObject::connect(QThread::currentThread(), &QThread::finished, timer, &QObject::deleteLater);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, stream, piece] {
            if (stream->isClosed())
                timer->deleteLater();
            else
                stream->write(piece);
        });
        timer->start(interval);
        return Reply::streamed(stream, 200, contentType);
    };
}

} // namespace quendel::standin
