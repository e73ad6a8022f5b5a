#pragma once

#include "api/json/jsonobject.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace quendel {

/// The notice attached to a refused AI request. Every field is optional, but a value of another JSON
/// type in any of them fails the whole notice.
struct GuardrailReply {
    std::optional<QString> description;
    std::optional<QString> reasonCode;
    std::optional<QString> message;
    /// Seconds since 1970 (UTC).
    std::optional<double> blockedUntil;
    std::optional<bool> permanent;

    /// The text to show the user: the suspension sentence with its date for an account blocked after
    /// repeated prompt injection, else the service's message.
    std::optional<QString> userMessage() const;
    /// The same, with the date written for `locale` in `timeZone`.
    std::optional<QString> userMessage(const QLocale &locale, const QTimeZone &timeZone) const;

    static GuardrailReply decode(const JsonObject &object);
};

/// The address users are told to write to about a suspended account.
QString supportEmailAddress();

} // namespace quendel
