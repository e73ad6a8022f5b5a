#pragma once

#include "api/json/jsoncursor.h"
#include "api/json/jsondocument.h"
#include "api/json/jsonobject.h"

#include <QByteArray>
#include <concepts>
#include <optional>

namespace quendel {

/// Parses a reply body: any JSON value, top-level scalars and arrays included. A body that is not JSON
/// (empty, truncated, invalid UTF-8 …) throws `JsonDecodingError`.
JsonDocument parseJson(const QByteArray &bytes);

/// A record type that decodes from any JSON value.
template <typename T>
concept DecodableFromValue = requires(const JsonValue &value) {
    { T::decode(value) } -> std::same_as<T>;
};

/// A record type that decodes from a JSON object.
template <typename T>
concept DecodableFromObject = requires(const JsonObject &object) {
    { T::decode(object) } -> std::same_as<T>;
};

/// A record type that also decodes under the forward cursor, from the reply's root value; it gives up
/// (`giveUpCursorReading`) wherever the document readers could judge otherwise.
template <typename T>
concept DecodableFromCursor = requires(JsonCursorValue &value) {
    { T::decode(value) } -> std::same_as<T>;
};

/// Parses `bytes` and decodes them as `T`, with the given key decoding (snake_case conversion for every
/// reply of the service). A record declares `static T decode(const JsonObject &)` (the body must be an
/// object) or `static T decode(const JsonValue &)` (any JSON value), and may add `static T
/// decode(JsonCursorValue &)`, tried first, with the same results. Throws `DecodingError`.
template <typename T>
T decodeJson(const QByteArray &bytes, KeyDecoding keyDecoding = KeyDecoding::FromSnakeCase)
{
    if constexpr (DecodableFromCursor<T>) {
        std::optional<T> record;
        if (readWithCursor(bytes, keyDecoding, [&record](JsonCursorValue &root) { record = T::decode(root); }))
            return std::move(*record);
    }
    const JsonDocument document = parseJson(bytes);
    const JsonValue root(document, keyDecoding);
    if constexpr (DecodableFromValue<T>)
        return T::decode(root);
    else
        return T::decode(root.requiredObject());
}

} // namespace quendel
