#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

class JsonObject;

/// The token endpoint's reply.
struct TokenResponse {
    QString accessToken;
    /// Seconds until the access token expires.
    qint64 expiresIn = 0;
    /// A rotated refresh token; none means the current one stays valid.
    std::optional<QString> refreshToken;
    /// A per-session key; none keeps the previous one.
    std::optional<QString> searchKey;

    /// "access_token" (text) and "expires_in" (integer) are required; "refresh_token" and
    /// "search_key" may be absent or null; other keys are ignored. Throws `JsonDecodingError`.
    static TokenResponse decode(const JsonObject &object);
};

} // namespace quendel
