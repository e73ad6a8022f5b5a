#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <functional>
#include <memory>

namespace quendel {

/// Reads a body from outside within `maxBytes`: the reply holds little unread, a compressed body is
/// inflated here a piece at a time, and the transfer is aborted as soon as the length it announces or
/// the body it delivers passes the limit, so that an answer that never ends, or one that inflates
/// without end, cannot fill memory or disk. An abort for size or for an unreadable body reads as a
/// cancelled transfer on the reply: callers ask `exceeded()` and `unreadable()` once it has ended
/// and report their own error.
class ReplySizeLimit {
public:
    /// Asks for the encodings read here (gzip, deflate), so that a compressed body reaches this
    /// reader as it was sent instead of inflated whole by the network code. Call on every request
    /// whose reply goes through a limit, before it is sent.
    static void prepare(QNetworkRequest &request);

    ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes);
    /// Stops handing pieces to a `streamBody` sink, whose owner may be going away with this limit.
    ~ReplySizeLimit();
    ReplySizeLimit(const ReplySizeLimit &) = delete;
    ReplySizeLimit &operator=(const ReplySizeLimit &) = delete;

    /// The body passed the limit (or announced a length past it).
    bool exceeded() const;
    /// The body came in an encoding that cannot be read, or its compressed data is broken.
    bool unreadable() const;

    /// For a body read whole into memory: takes it from the reply as it arrives. Call once, right
    /// after construction; `body()` then holds what has arrived, with the rest read once the reply
    /// has finished.
    void collectBody();
    QByteArray body() const;

    /// For a body handed on as it arrives (to a file): `sink` gets each readable piece, never more
    /// than a read's worth at once, and returns false to stop the transfer. Call once, right after
    /// construction, and `drain()` once the reply has finished.
    void streamBody(std::function<bool(QByteArrayView piece)> sink);
    /// Hands on what the finished reply still holds.
    void drain() const;

    /// The most a reply holds unread, and the most one read inflates to.
    static constexpr qint64 readBytes = 256 * 1024;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace quendel
