#pragma once

#include "core/cancellationtoken.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <coroutine>
#include <optional>

namespace quendel {

/// Deletes a reply once the code that sent it is done with it; the network manager may have
/// deleted it first.
struct ScopedReply {
    QPointer<QNetworkReply> reply;

    ~ScopedReply()
    {
        if (reply)
            reply->deleteLater();
    }
};

/// Awaits the end of a reply. A reply destroyed before it finished (its network manager went away
/// with its client) ends the wait on the next event-loop turn instead of never; the waiter then
/// finds its reply pointer null.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply *reply)
        : m_reply(reply)
    {
    }
    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> m_reply;
};

/// Deletes the manager's unfinished replies without letting them report an end, so that code
/// waiting with `ReplyFinished` resumes on the next turn rather than inside the owner's destructor.
void abandonReplies(QNetworkAccessManager &manager);

/// Aborts `reply` on its own thread when `cancellation` is cancelled, for as long as the returned
/// registration lives (the token may be cancelled on any thread). Nothing without a token.
CancellationToken::Registration abortOnCancel(QNetworkReply *reply, const std::optional<CancellationToken> &cancellation);

/// The HTTP status of a finished reply, or none when the answer was not an HTTP response.
/// Throws `TransportError` when the transfer itself failed.
std::optional<int> finishedReplyStatus(const QNetworkReply &reply);

} // namespace quendel
