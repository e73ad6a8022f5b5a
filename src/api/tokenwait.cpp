#include "api/tokenwait.h"

#include "core/error.h"

#include <QCoreApplication>
#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace quendel {

namespace {

// What the fetch ended with, and the wait to resume once: by the fetch's end or by the cancel.
struct TokenWaitState {
    std::optional<QString> token;
    std::exception_ptr failure;
    bool finished = false;
    std::coroutine_handle<> waiter;
    CancellationToken::Registration onCancel;

    void resumeWaiter()
    {
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

QCoro::Task<void> settle(std::shared_ptr<TokenWaitState> state, QCoro::Task<QString> fetching)
{
    try {
        state->token = co_await std::move(fetching);
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->finished = true;
    state->resumeWaiter();
}

// Suspends until the fetch ends or the token is cancelled; a cancel on any thread resumes the wait on
// the main thread's next turn.
class TokenWaitAwaiter {
public:
    TokenWaitAwaiter(std::shared_ptr<TokenWaitState> state, CancellationToken cancellation)
        : m_state(std::move(state))
        , m_cancellation(std::move(cancellation))
    {
    }

    bool await_ready() const noexcept { return m_state->finished || m_cancellation.isCancelled(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_state->waiter = waiter;
        const std::weak_ptr<TokenWaitState> weak = m_state;
        m_state->onCancel = m_cancellation.onCancel([weak] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (const auto state = weak.lock())
                        state->resumeWaiter();
                },
                Qt::QueuedConnection);
        });
    }

    void await_resume() { m_state->onCancel.reset(); }

private:
    std::shared_ptr<TokenWaitState> m_state;
    CancellationToken m_cancellation;
};

} // namespace

QCoro::Task<QString> waitForToken(QCoro::Task<QString> fetching, std::optional<CancellationToken> cancellation)
{
    if (!cancellation)
        co_return co_await std::move(fetching);
    auto state = std::make_shared<TokenWaitState>();
    auto settling = settle(state, std::move(fetching));
    TokenWaitAwaiter waiting(state, *cancellation);
    co_await std::move(waiting);
    if (!state->finished)
        throw CancellationError();
    if (state->failure)
        std::rethrow_exception(state->failure);
    co_return QString(*state->token);
}

} // namespace quendel
