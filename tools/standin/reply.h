#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>

namespace quendel::standin {

class Gate;
class ReplyStream;

/// What the stand-in answers to one request: a status, headers and a body, optionally held at a
/// gate, delayed, streamed, or replaced by closing the connection without an answer.
struct Reply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};  ///< waited after the gate opens
    std::shared_ptr<Gate> gate;           ///< held until the test releases it
    std::shared_ptr<ReplyStream> stream;  ///< chunked body written by the test; `body` is ignored
    bool closeWithoutAnswer = false;
    QByteArray endlessPiece;              ///< repeated as a chunked body until the client goes away
    QByteArray rawHead;                   ///< with `rawRepeated`: bytes sent as they stand, framing and all
    QByteArray rawRepeated;
    qint64 rawRepeats = -1;               ///< times `rawRepeated` goes out before the close; -1 for ever

    /// `body` serialized, with "Content-Type: application/json".
    static Reply json(int status, const nlohmann::json &body);
    static Reply text(int status, const QByteArray &body,
                      const QByteArray &contentType = "text/plain; charset=utf-8");
    static Reply html(int status, const QByteArray &body);
    /// A redirect to `location` (already encoded).
    static Reply redirect(const QByteArray &location, int status = 302);
    /// A chunked body written through `stream`.
    static Reply streamed(std::shared_ptr<ReplyStream> stream, int status = 200,
                          const QByteArray &contentType = "application/octet-stream");
    /// A chunked body that never ends: `piece` again and again, as fast as the client reads it.
    static Reply endless(const QByteArray &piece, const QByteArray &contentType = "application/octet-stream");
    /// `head` exactly as given (status line, headers and any framing of the body are the
    /// caller's), then `repeated` again and again as fast as the client reads: `repeats` times
    /// before the connection is closed, or until the client goes away when `repeats` is -1 (an
    /// empty `repeated` then leaves the connection open with nothing more sent).
    static Reply raw(const QByteArray &head, const QByteArray &repeated, qint64 repeats = -1);
    /// A server-sent event stream ("text/event-stream") written through `stream`.
    static Reply eventStream(std::shared_ptr<ReplyStream> stream);
    /// Closes the connection once the request has arrived, sending nothing. QNetworkAccessManager
    /// sends a request once more when a connection it reused closes like this, so a route meant
    /// to fail such a request every time uses `on`, not `once`.
    static Reply closeConnection();

    Reply &withHeader(const QByteArray &name, const QByteArray &value);
    Reply &heldBy(std::shared_ptr<Gate> holdingGate);
    Reply &delayedBy(std::chrono::milliseconds wait);

    /// First value of a header, compared case-insensitively ("" when absent).
    QByteArray header(const QByteArray &name) const;
};

} // namespace quendel::standin
