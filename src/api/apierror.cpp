/*
 * Holds what is known of a failed API call and turns it into text for the user. The two factories
 * are the way to make one: a server error carries status, message and body, an invalid response
 * only its kind. The free functions at the end sort caught errors by status, for callers that
 * would rather reload.
 */
#include "api/apierror.h"

#include "api/servermessage.h"
#include "core/localizedtext.h"

namespace quendel {

APIError::APIError(Kind kind, int statusCode, std::optional<QString> message, QByteArray body)
    : m_kind(kind)
    , m_statusCode(statusCode)
    , m_message(std::move(message))
    , m_body(std::move(body))
{
}

APIError APIError::serverError(int statusCode, std::optional<QString> message, QByteArray body)
{
    return APIError(Kind::ServerError, statusCode, std::move(message), std::move(body));
}

APIError APIError::invalidResponse()
{
    return APIError(Kind::InvalidResponse, 0, std::nullopt, {});
}

std::optional<QString> APIError::serviceCode() const
{
    if (m_kind != Kind::ServerError)
        return std::nullopt;
    // Read from the stored body on each call; nothing is cached.
    return serverErrorCode(m_body);
}

// Lets a blank message count as none: "  " gives nothing, " Not found " gives "Not found".
std::optional<QString> APIError::shownMessage() const
{
    if (!m_message)
        return std::nullopt;
    QString trimmed = m_message->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString APIError::localizationKey() const
{
    return m_kind == Kind::InvalidResponse ? QStringLiteral("api.error.invalid_response")
                                           : QStringLiteral("api.error.server_status");
}

QString APIError::defaultText() const
{
    if (m_kind == Kind::InvalidResponse)
        return QStringLiteral("Invalid server response.");
    if (auto message = shownMessage())
        return *message;
    // Without a usable message, status 503 gives "The server could not complete the request
    // (status 503)."
    return fillPlaceholders(QStringLiteral("The server could not complete the request (status %d)."),
                            {QString::number(m_statusCode)});
}

QString APIError::text() const
{
    if (m_kind == Kind::InvalidResponse)
        return localizedText(localizationKey(), defaultText());
    // The service's message is shown as sent; only the status fallback is translated.
    if (auto message = shownMessage())
        return *message;
    // The text goes in with its placeholder unfilled and the number beside it, so a translation
    // can put the status where its language needs it.
    return localizedText(localizationKey(), QStringLiteral("The server could not complete the request (status %d)."),
                         {QString::number(m_statusCode)});
}

bool isStaleStateRejection(const std::exception &error)
{
    // Errors of other types give null here and count as not stale.
    const auto *apiError = dynamic_cast<const APIError *>(&error);
    if (!apiError || !apiError->isServerError())
        return false;
    switch (apiError->statusCode()) {
    case 400:
    case 403:
    case 404:
    case 409:
        return true;
    default:
        return false;
    }
}

bool isStaleStateRejection(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined, so it is answered first.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        // `e` is a `std::exception` reference, so this picks the other overload and does not
        // recurse.
        return isStaleStateRejection(e);
    } catch (...) {
        return false;
    }
}

} // namespace quendel
