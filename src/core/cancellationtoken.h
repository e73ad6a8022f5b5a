#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

namespace quendel {

/// A shared cancellation flag. Copies share one state; cancelling any copy cancels them all.
/// Safe to use from any thread.
class CancellationToken {
public:
    /// A fresh, live token.
    CancellationToken();

    bool isCancelled() const;
    void cancel() const;
    /// Throws `CancellationError` when cancelled.
    void throwIfCancelled() const;

    /// Keeps a cancellation callback registered for as long as it lives.
    class Registration {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();
        void reset();

    private:
        friend class CancellationToken;
        std::shared_ptr<struct CancellationState> m_state;
        quint64 m_id = 0;
    };

    /// Calls `callback` once when the token is cancelled, on the cancelling thread (at once, on
    /// this thread, when it already is). The callback is dropped when the registration dies.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;

    bool operator==(const CancellationToken &other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<struct CancellationState> m_state;
};

/// Owns a token and cancels it when destroyed, so work started by an object ends with it.
class ScopedCancellation {
public:
    ScopedCancellation() = default;
    ~ScopedCancellation() { m_token.cancel(); }
    ScopedCancellation(const ScopedCancellation &) = delete;
    ScopedCancellation &operator=(const ScopedCancellation &) = delete;

    const CancellationToken &token() const { return m_token; }
    /// Cancels the current token and starts a fresh one.
    CancellationToken renew()
    {
        m_token.cancel();
        m_token = CancellationToken();
        return m_token;
    }

private:
    CancellationToken m_token;
};

} // namespace quendel
