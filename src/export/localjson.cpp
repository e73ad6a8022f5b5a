/*
 * Reads single typed values out of locally stored JSON, giving an empty optional instead of a
 * default when the data does not fit.
 */
#include "export/localjson.h"

#include <QJsonDocument>

namespace quendel::localjson {

std::optional<QJsonObject> object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input is a parse error, while "[]" parses and is stopped by the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

bool isOptionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // An absent key reads as undefined, which is distinct from an explicit null.
    return value.isUndefined() || value.isNull() || value.isString();
}

std::optional<TranscriptExportDestination> destination(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> raw = text(object, key);
    return raw ? transcriptExportDestinationFromRawValue(*raw) : std::nullopt;
}

} // namespace quendel::localjson
