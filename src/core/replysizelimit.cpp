#include "core/replysizelimit.h"

#include <QNetworkReply>
#include <QPointer>

namespace quendel {

ReplySizeLimit::ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes)
    : m_reply(reply)
{
    const QPointer<QNetworkReply> guarded(reply);
    const auto stopPast = [guarded, maxBytes, exceeded = m_exceeded](qint64 bytes) {
        if (bytes <= maxBytes || *exceeded || !guarded)
            return;
        *exceeded = true;
        // Queued: the reply is not torn down inside its own signal.
        QMetaObject::invokeMethod(
            guarded, [guarded] { if (guarded) guarded->abort(); }, Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded, stopPast] {
        if (!guarded)
            return;
        const QVariant announced = guarded->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid())
            stopPast(announced.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [stopPast](qint64 received, qint64) { stopPast(received); });
}

void ReplySizeLimit::collectBody()
{
    QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply,
                     [reply = m_reply, body = m_body] { body->append(reply->readAll()); });
}

QByteArray ReplySizeLimit::body() const
{
    if (m_reply)
        m_body->append(m_reply->readAll());
    return *m_body;
}

} // namespace quendel
