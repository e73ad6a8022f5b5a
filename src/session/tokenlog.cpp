#include "session/tokenlog.h"

#include "api/logredaction.h"
#include "core/applog.h"
#include "core/error.h"

#include <QStringDecoder>
#include <nlohmann/json.hpp>
#include <algorithm>

namespace quendel {

namespace {

const QString category = QStringLiteral("auth");
constexpr qsizetype failureBodyLimit = 2048;
constexpr qsizetype decodeBodyLimit = 4096;

/// The body parsed as a JSON object, or null when it is anything else.
nlohmann::json parseObject(const QByteArray &body)
{
    nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json();
}

QString joined(QStringList names)
{
    names.sort();
    return names.join(QLatin1Char(','));
}

} // namespace

QStringList redactedTokenParameters(const QMap<QString, QString> &parameters)
{
    QStringList texts;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        texts.append(it.key() + u'=' + (isSensitiveKey(it.key()) ? redactedMarker.toString() : it.value()));
    return texts;
}

void logTokenRequest(const QMap<QString, QString> &parameters)
{
    QStringList params = redactedTokenParameters(parameters);
    params.sort();
    const QString grantType = parameters.value(QStringLiteral("grant_type"), QStringLiteral("-"));
    log(QStringLiteral("Token request grant_type=") + grantType + QStringLiteral(" keys=[") + joined(parameters.keys()) +
            QStringLiteral("] params={") + params.join(QStringLiteral(", ")) + QStringLiteral("}."),
        AppLogLevel::Debug, category);
}

QString describeTokenBody(const QByteArray &body, const QByteArray &contentType, qsizetype limit)
{
    if (parseObject(body).is_null()) {
        const QString type = contentType.isEmpty() ? QStringLiteral("no content type") : QString::fromLatin1(contentType);
        return QStringLiteral("<%1 bytes, %2>").arg(QString::number(body.size()), type);
    }
    const QByteArray redacted = redactLoggedBody(body);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString preview = decoder.decode(redacted.left(limit));
    if (decoder.hasError())
        preview = QStringLiteral("<non-utf8 body>");
    return redacted.size() > limit ? preview + QStringLiteral(" (truncated)") : preview;
}

void logTokenEndpointFailure(int status, const QByteArray &body, const QByteArray &contentType)
{
    log(QStringLiteral("Token endpoint failed with status ") + QString::number(status) + QStringLiteral(". Body: ") +
            describeTokenBody(body, contentType, failureBodyLimit),
        AppLogLevel::Error, category);
}

void logTokenDecodeFailure(const DecodingError &error, const QByteArray &body, const QByteArray &contentType)
{
    const QString prefix = QStringLiteral("Token decode failed: ") + error.text();
    const nlohmann::json object = parseObject(body);
    if (object.is_null()) {
        log(prefix + QStringLiteral(". Response body: ") + describeTokenBody(body, contentType, decodeBodyLimit),
            AppLogLevel::Error, category);
        return;
    }
    const QStringList required = {QStringLiteral("access_token"), QStringLiteral("expires_in")};
    const QStringList optional = {QStringLiteral("refresh_token"), QStringLiteral("search_key")};
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    QStringList missingRequired, missingOptional, extra;
    for (const QString &name : required)
        if (!keys.contains(name))
            missingRequired.append(name);
    for (const QString &name : optional)
        if (!keys.contains(name))
            missingOptional.append(name);
    for (const QString &key : keys)
        if (!required.contains(key) && !optional.contains(key))
            extra.append(key);
    log(prefix + QStringLiteral(". keys=[") + joined(keys) + QStringLiteral("] missingRequired=[") +
            joined(missingRequired) + QStringLiteral("] missingOptional=[") + joined(missingOptional) +
            QStringLiteral("] extra=[") + joined(extra) + QStringLiteral("] response=") +
            describeTokenBody(body, contentType, decodeBodyLimit),
        AppLogLevel::Error, category);
}

} // namespace quendel
