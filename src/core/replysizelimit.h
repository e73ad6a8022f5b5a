#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <memory>

namespace quendel {

/// Holds a download from outside to `maxBytes`: aborts the reply as soon as the length it
/// announces or the bytes it has received pass the limit, so that an answer that never ends
/// cannot fill memory or disk. An abort for size reads as a cancelled transfer on the reply:
/// callers ask `exceeded()` once it has ended and report their own error.
class ReplySizeLimit {
public:
    ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes);

    bool exceeded() const { return *m_exceeded; }

    /// For a body read whole into memory: takes it from the reply as it arrives (a reply left to
    /// hold a large body unread slows its transfer to a crawl). Call once, right after construction;
    /// `body()` then holds what has arrived, with the rest read once the reply has finished.
    void collectBody();
    QByteArray body() const;

private:
    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes = 0;
    std::shared_ptr<bool> m_exceeded = std::make_shared<bool>(false);
    std::shared_ptr<QByteArray> m_body = std::make_shared<QByteArray>();
};

} // namespace quendel
