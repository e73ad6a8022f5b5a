/*
 * Reads address fields from JSON objects; the required form builds on the optional one, and both
 * rely on the object's fail calls not returning.
 */
#include "api/endpoints/addressreading.h"

namespace quendel {

std::optional<QUrl> optionalAddress(const JsonObject &object, std::string_view key)
{
    const std::optional<QString> text = object.optionalString(key);
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    // "example.com/x" parses as a valid relative address, hence the isRelative test.
    if (text->isEmpty() || !url.isValid() || url.isRelative())
        object.fail(key, QStringLiteral("Invalid URL string."));
    return url;
}

QUrl requiredAddress(const JsonObject &object, std::string_view key)
{
    const std::optional<QUrl> url = optionalAddress(object, key);
    if (!url)
        object.failMissing(key);
    return *url;
}

} // namespace quendel
