#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quendel {

class DecodingError;

/// The token endpoint's three "auth" log lines. No token, code or verifier ever reaches them:
/// form values and JSON members are hidden by name (see `isSensitiveKey`), and a body that is not
/// a JSON object is described only by its length and content type.

/// "key=value" for every form field, with the values of secret fields replaced by "<redacted>".
QStringList redactedTokenParameters(const QMap<QString, QString> &parameters);

/// Debug: "Token request grant_type=… keys=[…] params={…}."
void logTokenRequest(const QMap<QString, QString> &parameters);

/// Error: the status and the redacted body of a failed token request.
void logTokenEndpointFailure(int status, const QByteArray &body, const QByteArray &contentType);

/// Error: why a 2xx body did not decode, with its keys and its redacted content.
void logTokenDecodeFailure(const DecodingError &error, const QByteArray &body, const QByteArray &contentType);

/// A body as the token lines show it: a JSON object with its secret members hidden, cut at
/// `limit` bytes (" (truncated)" added); anything else as "<N bytes, content type>".
QString describeTokenBody(const QByteArray &body, const QByteArray &contentType, qsizetype limit);

} // namespace quendel
