#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quendel {

class JsonDocument;

/// The marker logged in place of a hidden header, query or body value.
inline constexpr QStringView redactedMarker = u"<redacted>";

/// True for a JSON member, query item or form field name whose value must never be logged:
/// "authorization", or a name ending in "token", "key", "secret", "password", "signature",
/// "code" or "verifier", compared without regard to case.
bool isSensitiveKey(QStringView name);

/// True for a text that is an absolute http or https address (signed addresses carry credentials).
bool isAddressValue(QStringView value);

/// `body` with every sensitive member and every address value of its JSON replaced by
/// "<redacted>", written as compact JSON with members sorted by name; unchanged when it is not
/// JSON or nothing had to be hidden.
QByteArray redactLoggedBody(const QByteArray &body);

/// `redactLoggedBody` of a body already parsed as `document`.
QByteArray redactLoggedJson(const JsonDocument &document, const QByteArray &body);

} // namespace quendel
