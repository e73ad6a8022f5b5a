#pragma once

#include <QByteArray>
#include <QMutex>
#include <chrono>
#include <functional>
#include <vector>

namespace quendel::standin {

/// The body of a streamed reply, written piece by piece by the test: each `write` goes out as one
/// HTTP chunk, `writeEvent` as one server-sent event. What is written before a client is attached
/// waits and goes out in order. A stream serves one reply. Thread-safe.
class ReplyStream {
public:
    enum class Step { Chunk, End, Abort };

    void write(const QByteArray &bytes);
    /// One server-sent event: optional "event:" and "id:" lines, one "data:" line per line of
    /// `data`, and the blank line that ends the event.
    void writeEvent(const QByteArray &data, const QByteArray &event = {}, const QByteArray &id = {});
    /// Ends the body properly (the last chunk); the connection stays open for the next request.
    void end();
    /// Closes the connection in the middle of the body. QNetworkAccessManager may take such a
    /// close for the end of the body and report success, so clients tell a cut stream by its content.
    void abort();

    /// True once a request has been answered with this stream.
    bool isAttached() const;
    /// True once the client has closed the connection (or the stream was ended or aborted).
    bool isClosed() const;
    bool waitUntilAttached(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool waitUntilClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    /// Server side: hands every step so far, and every later one, to `sink`.
    void attach(std::function<void(Step, const QByteArray &)> sink);
    /// Server side: the connection that carried the stream is gone.
    void markClosed();

private:
    void push(Step step, const QByteArray &bytes);

    mutable QMutex m_mutex;
    std::function<void(Step, const QByteArray &)> m_sink;
    std::vector<std::pair<Step, QByteArray>> m_pending;
    bool m_closed = false;
};

} // namespace quendel::standin
