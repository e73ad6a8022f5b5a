#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <coroutine>
#include <functional>
#include <memory>

namespace quendel {

struct ReplySizeLimitState;

/// Reads a body from outside within `maxBytes`: the reply holds little unread, a compressed body is
/// inflated here a piece at a time, no event-loop turn hands on more than `turnBytes`, and the
/// transfer is aborted as soon as the length it announces or the body it delivers passes the limit,
/// so that an answer that never ends, or one that inflates without end, can neither fill memory or
/// disk nor hold up the thread. Over `BoundedNetworkAccessManager` nothing is read from the network
/// beyond what the reply holds; Qt's own reader may take a whole announced chunk first. An abort
/// for size or for an unreadable body reads as a cancelled transfer on the reply: callers await
/// `whole()`, then ask `exceeded()` and `unreadable()` and report their own error.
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

    /// For a body read whole into memory: takes it from the reply as it arrives. Call once, right
    /// after construction; `body()` holds it once `whole()` has resumed.
    void collectBody();
    QByteArray body() const;

    /// For a body handed on as it arrives (to a file): `sink` gets each readable piece, never more
    /// than `readBytes` at once, and returns false to stop the transfer. Call once, right after
    /// construction.
    void streamBody(std::function<bool(QByteArrayView piece)> sink);

    /// Awaits the end of the body: the reply has finished (or is gone) and everything it brought
    /// has been handed on. Resumes from the event loop.
    class Whole {
    public:
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept {}

    private:
        friend class ReplySizeLimit;
        std::shared_ptr<ReplySizeLimitState> m_state;
    };
    Whole whole() const;
    bool isWhole() const;

    /// The body passed the limit (or announced a length past it).
    bool exceeded() const;
    /// The body came in an encoding that cannot be read, or its compressed data is broken or cut off.
    bool unreadable() const;

    /// The most a reply holds unread, and the most one piece inflates to.
    static constexpr qint64 readBytes = 256 * 1024;
    /// The most handed on in one event-loop turn (inflating runs of one byte is slow going).
    static constexpr qint64 turnBytes = readBytes;

private:
    std::shared_ptr<ReplySizeLimitState> m_state;
};

} // namespace quendel
