#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

namespace quendel {

struct StreamedReplyShared;
class StreamTransfer;

/// One streamed request of server-sent events, sent and read on the answer streams' thread
/// (`StreamNetwork`), whose one network manager every stream shares: the body's bytes are counted,
/// inflated when compressed and split into lines where they arrive, and the transfer is stopped at
/// its limits and deadlines however far behind the main thread is. A body that ends inside an
/// event (its last line not followed by a blank line) was cut off, whatever the network layer
/// reported. Lines are handed to the main thread in turns of a few milliseconds. Main thread.
class StreamedReply : public QObject {
    Q_OBJECT
public:
    struct Limits {
        /// The whole body, inflated.
        qint64 maxBodyBytes = 0;
        /// One line, without its terminator.
        qsizetype maxLineBytes = 0;
        /// The first bytes kept of a reply whose status is not a success; the rest is not read.
        qint64 maxErrorBodyBytes = 0;
        int firstSuccessStatus = 200;
        int lastSuccessStatus = 299;
        /// The most time from the request to the first line, and from each line to the next (an
        /// empty line counts); none when zero. A stream past it fails as stalled.
        std::chrono::milliseconds lineTimeout{0};
        /// The most time the whole transfer may take; none when zero. Past it, it fails as overdue.
        std::chrono::milliseconds overallTimeout{0};
    };

    enum class End {
        /// The body is still arriving, or lines that came before its end are still to be taken.
        Running,
        /// The reply ended: `finalStatus` tells how, `failure` holds a broken transfer's error.
        Complete,
        /// The body passed `maxBodyBytes`.
        TooLarge,
        /// A line passed `maxLineBytes`.
        OverlongLine,
        /// The body came in an encoding that cannot be read, or its compressed data was broken.
        Unreadable,
    };

    /// Sends `request` (with `body` for a method that has one) at once.
    StreamedReply(QNetworkRequest request, const QByteArray &method, const QByteArray &body, Limits limits,
                  QObject *parent = nullptr);
    /// Aborts the transfer.
    ~StreamedReply() override;

    /// The HTTP status, once the reply's head has arrived.
    std::optional<int> status() const;
    /// The next line of a successful body, without its terminator; none until one has arrived, or
    /// once this turn's share of the main thread is used (`changed` follows on the next turn).
    std::optional<QByteArray> nextLine();
    /// How the body ended. A reply that ended whole or broke reads so only once its lines are
    /// taken; a stop at a limit reads so at once, and the lines still waiting are dropped.
    End end() const;
    /// The status of a reply that ended whole (none: the answer was not an HTTP response).
    std::optional<int> finalStatus() const;
    /// The failure of a transfer that broke (an answer cut off, a time-out …); null otherwise.
    /// A body cut off inside an event fails with `StreamError::Kind::Cut`, a stream past a deadline
    /// with `Stalled` or `Overdue`.
    std::exception_ptr failure() const;
    /// The body's bytes received so far, inflated (those of a success only).
    qint64 bodyBytes() const;
    /// The first `maxErrorBodyBytes` of the body of a reply whose status is not a success.
    QByteArray errorBody() const;
    /// Stops the transfer: one last `changed` follows on the next turn, so that a waiter wakes,
    /// and nothing arrives after it.
    void abort();
    /// For a reader that has had its answer: like `abort`, but the body's rest is read (and
    /// dropped) for up to `drainTime`, so that a connection that ends properly serves the next
    /// stream instead of being closed.
    void finish();

    static constexpr std::chrono::milliseconds drainTime{1000};

    /// Awaits the next `changed`, resuming from the event loop once however often it is emitted.
    class Change {
    public:
        explicit Change(StreamedReply *reply)
            : m_reply(reply)
        {
        }
        bool await_ready() const noexcept { return !m_reply; }
        void await_suspend(std::coroutine_handle<> waiter);
        void await_resume() const noexcept {}

    private:
        QPointer<StreamedReply> m_reply;
    };
    Change nextChange() { return Change(this); }

    /// The most of the main thread one turn of `nextLine` calls takes.
    static constexpr int turnMs = 5;

Q_SIGNALS:
    /// The head, lines or the end arrived; emitted on the main thread from the event loop.
    void changed();

private:
    friend struct StreamedReplyShared;
    void takeNews();
    /// Ends the reading for `abort` or, `draining`, for `finish`.
    void leave(bool draining);
    /// True while this turn may take another line; arranges the next turn when it may not.
    bool withinTurn();

    std::shared_ptr<StreamedReplyShared> m_shared;
    /// Lines taken from the thread and not yet handed on, each ended by "\n" or "\r\n".
    QByteArray m_lines;
    qsizetype m_read = 0;
    QElapsedTimer m_turn;
    bool m_turnOpen = false;
    bool m_nextTurnArmed = false;
    bool m_aborted = false;
};

} // namespace quendel
