#include "core/replysizelimit.h"

#include <QNetworkReply>
#include <QPointer>

namespace quendel {

namespace {

constexpr qint64 collectingBufferBytes = 1024 * 1024;

/// Marks the limit passed once `bytes` exceed it, and aborts the reply.
void stopPast(const QPointer<QNetworkReply> &reply, qint64 maxBytes, bool &exceeded, qint64 bytes)
{
    if (bytes <= maxBytes || exceeded || !reply)
        return;
    exceeded = true;
    // Queued: the reply is not torn down inside its own signal.
    QMetaObject::invokeMethod(
        reply, [reply] { if (reply) reply->abort(); }, Qt::QueuedConnection);
}

} // namespace

ReplySizeLimit::ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes)
    : m_reply(reply)
    , m_maxBytes(maxBytes)
{
    const QPointer<QNetworkReply> guarded(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded, maxBytes, exceeded = m_exceeded] {
        if (!guarded)
            return;
        const QVariant announced = guarded->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid())
            stopPast(guarded, maxBytes, *exceeded, announced.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [guarded, maxBytes, exceeded = m_exceeded](qint64 received, qint64) {
                         stopPast(guarded, maxBytes, *exceeded, received);
                     });
}

void ReplySizeLimit::collectBody()
{
    // Unbounded, Qt's network thread reads a fast sender far past the limit before the abort can take
    // effect. Progress is reported only every so often, so the body's own size is checked as it grows,
    // and past the limit nothing more is kept: the reply is on its way out.
    m_reply->setReadBufferSize(collectingBufferBytes);
    QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply,
                     [reply = m_reply, maxBytes = m_maxBytes, body = m_body, exceeded = m_exceeded] {
                         if (*exceeded)
                             return;
                         body->append(reply->readAll());
                         stopPast(reply, maxBytes, *exceeded, body->size());
                     });
}

QByteArray ReplySizeLimit::body() const
{
    if (m_reply && m_reply->isOpen() && !*m_exceeded)
        m_body->append(m_reply->readAll());
    return *m_body;
}

} // namespace quendel
