#include "core/replysizelimit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <zlib.h>

namespace quendel {

namespace {

const QByteArray acceptedEncodings = QByteArrayLiteral("gzip, deflate");
/// Inflated pieces stay small enough for the heap: one mapping per piece costs more to make and to
/// give back than the piece is worth.
constexpr qsizetype inflatedPieceBytes = 64 * 1024;

} // namespace

struct ReplySizeLimitState : std::enable_shared_from_this<ReplySizeLimitState> {
    enum class Encoding { Undecided, Identity, Compressed };

    QPointer<QNetworkReply> reply;
    qint64 maxBytes = 0;
    qint64 delivered = 0;
    bool exceeded = false;
    bool unreadable = false;
    bool refused = false;
    bool detached = false;
    Encoding encoding = Encoding::Undecided;
    z_stream inflater{};
    bool inflating = false;
    bool inflatedToEnd = false;
    /// Compressed bytes taken from the reply and not inflated yet; the inflater reads from it.
    QByteArray compressed;
    /// The body as it arrived, joined only once it is whole: growing one array would copy it
    /// again and again, holding it twice at each copy.
    QByteArrayList pieces;
    std::function<bool(QByteArrayView)> sink;
    bool scheduled = false;
    bool done = false;
    std::coroutine_handle<> waiter;

    ~ReplySizeLimitState()
    {
        if (inflating)
            inflateEnd(&inflater);
    }

    bool over() const { return exceeded || unreadable || refused || detached; }

    /// Aborts on the next turn: the reply is not torn down inside its own signal.
    void stop(bool &flag)
    {
        flag = true;
        QMetaObject::invokeMethod(
            reply, [guarded = reply] { if (guarded) guarded->abort(); }, Qt::QueuedConnection);
    }

    void checkAnnounced()
    {
        const QVariant announced = reply ? reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (!over() && announced.isValid() && announced.toLongLong() > maxBytes)
            stop(exceeded);
    }

    void decideEncoding()
    {
        encoding = Encoding::Identity;
        // Unless this reader asked for them, any compression was already undone by the network code.
        if (reply->request().rawHeader("Accept-Encoding") != acceptedEncodings)
            return;
        const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (coding.isEmpty() || coding == "identity")
            return;
        // 15 + 32: a zlib or a gzip header, whichever the body starts with.
        if ((coding == "gzip" || coding == "x-gzip" || coding == "deflate") && inflateInit2(&inflater, 15 + 32) == Z_OK) {
            inflating = true;
            encoding = Encoding::Compressed;
            return;
        }
        stop(unreadable);
    }

    /// Counts a readable piece and hands it on; the piece that passes the limit is dropped.
    void deliver(QByteArrayView piece)
    {
        if (piece.isEmpty() || over())
            return;
        delivered += piece.size();
        if (delivered > maxBytes) {
            stop(exceeded);
            return;
        }
        if (sink) {
            if (!sink(piece))
                stop(refused);
        } else {
            pieces.append(piece.toByteArray());
        }
    }

    bool compressedLeft() const { return encoding == Encoding::Compressed && inflater.avail_in > 0 && !inflatedToEnd; }

    /// Inflates what is pending, a piece at a time, until `budget` is handed on; gives what was.
    qint64 inflateSome(qint64 budget)
    {
        QByteArray out(inflatedPieceBytes, Qt::Uninitialized);
        qint64 produced = 0;
        while (!over() && compressedLeft() && produced < budget) {
            inflater.next_out = reinterpret_cast<Bytef *>(out.data());
            inflater.avail_out = uInt(out.size());
            const int result = ::inflate(&inflater, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) {
                stop(unreadable);
                break;
            }
            const qsizetype piece = out.size() - qsizetype(inflater.avail_out);
            if (result == Z_STREAM_END) {
                inflatedToEnd = true;
                // Bytes after the end belong to nothing.
                inflater.avail_in = 0;
            }
            deliver(QByteArrayView(out).first(piece));
            produced += piece;
        }
        if (!compressedLeft())
            compressed.clear();
        return produced;
    }

    bool replyHoldsMore() const { return reply && reply->isOpen() && reply->bytesAvailable() > 0; }

    /// Hands on at most a turn's worth; the rest waits for the next turn.
    void pull()
    {
        scheduled = false;
        if (done)
            return;
        qint64 budget = ReplySizeLimit::turnBytes;
        if (!over() && reply && reply->isOpen() && encoding == Encoding::Undecided)
            decideEncoding();
        while (!over() && budget > 0) {
            if (compressedLeft()) {
                budget -= inflateSome(budget);
                continue;
            }
            if (!replyHoldsMore())
                break;
            // Only what is there: a read sized for more keeps that room for as long as the piece lives.
            QByteArray raw = reply->read(std::min(ReplySizeLimit::readBytes, reply->bytesAvailable()));
            if (encoding == Encoding::Identity) {
                deliver(raw);
                budget -= raw.size();
            } else if (!inflatedToEnd) {
                compressed = std::move(raw);
                inflater.next_in = reinterpret_cast<Bytef *>(compressed.data());
                inflater.avail_in = uInt(compressed.size());
            }
        }
        if (!over() && (compressedLeft() || replyHoldsMore())) {
            schedule();
            return;
        }
        settle();
    }

    void schedule()
    {
        if (std::exchange(scheduled, true))
            return;
        // A timer, not a posted event: posted events that post more run on in one pass of the loop.
        QTimer::singleShot(0, reply, [self = shared_from_this()] { self->pull(); });
    }

    /// Ends the body once the reply has finished (or is gone) with nothing left to hand on.
    void settle()
    {
        if (done || (reply && !reply->isFinished()))
            return;
        done = true;
        // A compressed body cut off mid-way may still be reported as a success.
        if (!over() && encoding == Encoding::Compressed && !inflatedToEnd && reply
            && reply->error() == QNetworkReply::NoError)
            unreadable = true;
        // Called from the event loop (the reply's end, a timer, a queued notice of its deletion),
        // never from inside the owner's call.
        if (const std::coroutine_handle<> resumed = std::exchange(waiter, {}))
            resumed.resume();
    }
};

void ReplySizeLimit::prepare(QNetworkRequest &request)
{
    request.setRawHeader("Accept-Encoding", acceptedEncodings);
}

ReplySizeLimit::ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes)
    : m_state(std::make_shared<ReplySizeLimitState>())
{
    m_state->reply = reply;
    m_state->maxBytes = maxBytes;
    // Unbounded, the network thread reads a fast sender far past the limit before the abort can
    // take effect.
    reply->setReadBufferSize(readBytes);
    // Qt's network thread drops a size announced before the transfer has started there, and then
    // reads the socket without bound. A POST's transfer starts on the reply's next turn, so the
    // size is announced again after it, and once more with the head in case that came late.
    QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(readBytes); }, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state = m_state] {
        if (state->reply)
            state->reply->setReadBufferSize(readBytes);
        state->checkAnnounced();
    });
}

ReplySizeLimit::~ReplySizeLimit()
{
    if (m_state->sink)
        m_state->detached = true;
}

void ReplySizeLimit::collectBody()
{
    QNetworkReply *reply = m_state->reply;
    const std::weak_ptr<ReplySizeLimitState> weak = m_state;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state = m_state] { state->pull(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [state = m_state] { state->pull(); });
    // A reply its manager deleted unfinished never reports an end.
    QObject::connect(reply, &QObject::destroyed, QCoreApplication::instance(), [weak] {
        if (const auto state = weak.lock())
            state->settle();
    }, Qt::QueuedConnection);
}

QByteArray ReplySizeLimit::body() const
{
    QByteArrayList &pieces = m_state->pieces;
    if (pieces.size() > 1)
        pieces = {pieces.join()};
    return pieces.value(0);
}

void ReplySizeLimit::streamBody(std::function<bool(QByteArrayView piece)> sink)
{
    m_state->sink = std::move(sink);
    collectBody();
}

bool ReplySizeLimit::Whole::await_ready() const noexcept
{
    return m_state->done;
}

void ReplySizeLimit::Whole::await_suspend(std::coroutine_handle<> waiter)
{
    m_state->waiter = waiter;
}

ReplySizeLimit::Whole ReplySizeLimit::whole() const
{
    Whole whole;
    whole.m_state = m_state;
    return whole;
}

bool ReplySizeLimit::isWhole() const
{
    return m_state->done;
}

bool ReplySizeLimit::exceeded() const
{
    return m_state->exceeded;
}

bool ReplySizeLimit::unreadable() const
{
    return m_state->unreadable;
}

} // namespace quendel
