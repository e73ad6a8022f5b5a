#pragma once

#include "core/error.h"

#include <QString>

namespace quendel {

/// A failure of sign-in or session handling. Lower layers' errors (transport, decoding, secret
/// store, cancellation) are never wrapped in it.
class AuthError : public Error {
public:
    enum class Kind {
        OAuthError,
        ServerError,
        RandomGenerationFailed,
        UnableToOpenBrowser,
        InvalidAuthorizeURL,
        MissingState,
        StateMismatch,
        MissingCode,
        InvalidResponse,
        InvalidRefreshToken,
        MissingRefreshToken,
        UserCancelled,
        ListenerFailed,
        ListenerTimeout,
    };

    explicit AuthError(Kind kind);
    /// The redirect carried "error"; `message` is its value, with ": " and the description when given.
    static AuthError oauthError(QString message);
    /// The token endpoint answered with a status outside 2xx.
    static AuthError serverError(int status);

    Kind kind() const { return m_kind; }
    /// The message of `OAuthError`.
    QString message() const { return m_message; }
    /// The HTTP status of `ServerError`.
    int status() const { return m_status; }

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

private:
    QStringList arguments() const;

    Kind m_kind;
    QString m_message;
    int m_status = 0;
};

} // namespace quendel
