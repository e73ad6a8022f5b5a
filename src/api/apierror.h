#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace quendel {

/// The failure of a call to the service's REST API: a status outside 200 to 299 with the
/// message the service sent, or an answer (or address) that cannot be used at all.
class APIError : public Error {
public:
    enum class Kind { ServerError, InvalidResponse };

    /// `body` is the failed reply's body, for callers that read more of it than the message.
    static APIError serverError(int statusCode, std::optional<QString> message = std::nullopt, QByteArray body = {});
    static APIError invalidResponse();

    Kind kind() const { return m_kind; }
    bool isServerError() const { return m_kind == Kind::ServerError; }
    /// The HTTP status of a server error; 0 for an invalid response.
    int statusCode() const { return m_statusCode; }
    /// The message the service sent with a server error, as read from its body.
    const std::optional<QString> &message() const { return m_message; }
    /// The whole body of the failed reply ("" for an invalid response).
    const QByteArray &body() const { return m_body; }
    /// The known service error code of a server error's body ("invitation_email_delivery_failed" …).
    std::optional<QString> serviceCode() const;

    QString localizationKey() const override;
    QString defaultText() const override;
    /// The service's own message when it has one, else the localized status text.
    QString text() const override;

private:
    APIError(Kind kind, int statusCode, std::optional<QString> message, QByteArray body);
    /// The service's message, trimmed, when it is not blank.
    std::optional<QString> shownMessage() const;

    Kind m_kind;
    int m_statusCode;
    std::optional<QString> m_message;
    QByteArray m_body;
};

/// True when the error is a server error with status 400, 403, 404 or 409: what the caller acted
/// on has changed on the server, so it should reload rather than show the failure.
bool isStaleStateRejection(const std::exception &error);
bool isStaleStateRejection(const std::exception_ptr &error);

} // namespace quendel
