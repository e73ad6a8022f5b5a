#include "core/replysizelimit.h"

#include <QPointer>
#include <zlib.h>

namespace quendel {

namespace {

const QByteArray acceptedEncodings = QByteArrayLiteral("gzip, deflate");

/// Aborts on the next turn: the reply is not torn down inside its own signal.
void abortLater(const QPointer<QNetworkReply> &reply)
{
    QMetaObject::invokeMethod(
        reply, [reply] { if (reply) reply->abort(); }, Qt::QueuedConnection);
}

} // namespace

struct ReplySizeLimit::State {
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
    /// The body as it arrived, joined only once it is whole: growing one array would copy it
    /// again and again, holding it twice at each copy.
    QByteArrayList pieces;
    std::function<bool(QByteArrayView)> sink;

    ~State()
    {
        if (inflating)
            inflateEnd(&inflater);
    }

    bool over() const { return exceeded || unreadable || refused || detached; }

    void stop(bool &flag)
    {
        flag = true;
        abortLater(reply);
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

    /// Inflates `raw` one read's worth of output at a time, so a small piece that inflates to
    /// gigabytes is stopped at the limit instead of held whole.
    void inflate(const QByteArray &raw)
    {
        inflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        inflater.avail_in = uInt(raw.size());
        QByteArray out(readBytes, Qt::Uninitialized);
        while (!over() && !inflatedToEnd) {
            inflater.next_out = reinterpret_cast<Bytef *>(out.data());
            inflater.avail_out = uInt(out.size());
            const int result = ::inflate(&inflater, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                stop(unreadable);
                return;
            }
            const qsizetype produced = out.size() - qsizetype(inflater.avail_out);
            inflatedToEnd = result == Z_STREAM_END;
            deliver(QByteArrayView(out).first(produced));
            // Output room left over means the input is used up.
            if (inflater.avail_out > 0 || result == Z_BUF_ERROR)
                break;
        }
    }

    void pull()
    {
        if (over() || !reply || !reply->isOpen())
            return;
        if (encoding == Encoding::Undecided)
            decideEncoding();
        while (!over()) {
            // Only what is there: a read sized for more keeps that room for as long as the piece lives.
            const QByteArray raw = reply->read(std::min(readBytes, reply->bytesAvailable()));
            if (raw.isEmpty())
                return;
            if (encoding == Encoding::Identity)
                deliver(raw);
            else if (!inflatedToEnd)
                inflate(raw);
        }
    }

    void finish()
    {
        pull();
        // A compressed body cut off mid-way may still be reported as a success.
        if (!over() && encoding == Encoding::Compressed && !inflatedToEnd && reply && reply->isFinished()
            && reply->error() == QNetworkReply::NoError)
            unreadable = true;
    }
};

void ReplySizeLimit::prepare(QNetworkRequest &request)
{
    request.setRawHeader("Accept-Encoding", acceptedEncodings);
}

ReplySizeLimit::ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes)
    : m_state(std::make_shared<State>())
{
    m_state->reply = reply;
    m_state->maxBytes = maxBytes;
    // Unbounded, the network thread reads a fast sender far past the limit before the abort can
    // take effect.
    reply->setReadBufferSize(readBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state = m_state] { state->checkAnnounced(); });
}

ReplySizeLimit::~ReplySizeLimit()
{
    if (m_state->sink)
        m_state->detached = true;
}

bool ReplySizeLimit::exceeded() const
{
    return m_state->exceeded;
}

bool ReplySizeLimit::unreadable() const
{
    return m_state->unreadable;
}

void ReplySizeLimit::collectBody()
{
    QObject::connect(m_state->reply, &QNetworkReply::readyRead, m_state->reply, [state = m_state] { state->pull(); });
}

QByteArray ReplySizeLimit::body() const
{
    drain();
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

void ReplySizeLimit::drain() const
{
    m_state->finish();
}

} // namespace quendel
