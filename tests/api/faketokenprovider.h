#pragma once

#include "api/accesstokenproviding.h"
#include "core/error.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <stdexcept>
#include <functional>
#include <memory>
#include <optional>

namespace quendel::test {

/// Hands out "token-N" after an event-loop turn; each refresh makes N one higher. A test can hold
/// token requests, make refreshes fail, and run code while a refresh is under way. A request still
/// waiting when its test ends (and the provider with it) ends with a cancellation on a later turn.
class FakeTokenProvider : public AccessTokenProviding {
public:
    FakeTokenProvider() = default;
    FakeTokenProvider(const FakeTokenProvider &) = delete;
    FakeTokenProvider &operator=(const FakeTokenProvider &) = delete;
    ~FakeTokenProvider() override { *m_alive = false; }

    QCoro::Task<QString> validAccessToken() override
    {
        ++tokenRequests;
        const std::shared_ptr<const bool> alive = m_alive;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        while (*alive && holdTokens)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (!*alive)
            throw CancellationError();
        co_return currentToken();
    }

    QCoro::Task<QString> refreshAccessToken(bool force) override
    {
        ++refreshes;
        lastRefreshWasForced = force;
        const std::shared_ptr<const bool> alive = m_alive;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!*alive)
            throw CancellationError();
        if (duringRefresh)
            duringRefresh();
        if (failRefresh)
            throw std::runtime_error("refresh failed");
        ++generation;
        co_return currentToken();
    }

    QString currentToken() const
    {
        return issuedToken.value_or(QStringLiteral("token-") + QString::number(generation));
    }

    /// A token to hand out instead of "token-N", e.g. one the stand-in service issued.
    std::optional<QString> issuedToken;
    int generation = 1;
    int tokenRequests = 0;
    int refreshes = 0;
    bool lastRefreshWasForced = false;
    bool holdTokens = false;
    bool failRefresh = false;
    std::function<void()> duringRefresh;

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quendel::test
