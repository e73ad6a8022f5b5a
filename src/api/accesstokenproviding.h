#pragma once

#include <QString>
#include <QCoro/QCoroTask>

namespace quendel {

/// What the API client needs of the session manager: a valid access token, and a forced refresh
/// after the service rejected one. Both report failures by throwing.
class AccessTokenProviding {
public:
    virtual ~AccessTokenProviding() = default;

    /// The current access token, refreshed first when it is about to expire.
    virtual QCoro::Task<QString> validAccessToken() = 0;

    /// Refreshes the access token; with `force` even when the current one still looks valid.
    /// Concurrent callers share one refresh. Returns the new access token.
    virtual QCoro::Task<QString> refreshAccessToken(bool force) = 0;
};

} // namespace quendel
