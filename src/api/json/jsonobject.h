#pragma once

#include "api/json/jsonarray.h"
#include "api/json/jsonvalue.h"

#include <QList>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quendel {

/// A read-only view of one JSON object, read by a record's key strings ("createdAt", "workspaceUUID").
///
/// Under `KeyDecoding::FromSnakeCase` (the default, as for every reply of the service) a key string is
/// filled by the wire key whose snake_case conversion equals it: "created_at" and "createdAt" fill
/// "createdAt"; "workspace_uuid" does not fill "workspaceUUID"; a key string holding an underscore is
/// never filled. The document is never rewritten: a map that a record reads (`entries()`) keeps its
/// wire keys exactly as sent. Nested objects and arrays inherit the key decoding.
///
/// Reading kinds per key: absent keys read like null. `optional…` gives nothing for an absent key or
/// null and fails for another JSON type; `required…` fails for absent and null too; `tolerant…` never
/// fails. Failures throw `JsonDecodingError` with the coding path of the key.
class JsonObject {
public:
    /// Throws `JsonDecodingError` when `value` is not a JSON object.
    explicit JsonObject(const JsonValue &value);

    JsonNode node() const { return m_node; }
    QString codingPath() const { return m_path.text(); }
    KeyDecoding keyDecoding() const { return m_keyDecoding; }

    /// The value that fills `key`, JSON null included; nothing when no wire key fills it.
    std::optional<JsonValue> value(std::string_view key) const;
    /// The member that fills `key`, or null, without its coding path, for readings that never fail.
    /// Valid until the next key lookup on this thread: read it at once.
    const JsonMember *member(std::string_view key) const;
    /// True when a wire key fills `key`, also with null.
    bool contains(std::string_view key) const;
    /// True when a wire key fills `key` with a value other than null.
    bool hasValue(std::string_view key) const;

    std::optional<QString> optionalString(std::string_view key) const;
    std::optional<qint64> optionalInt(std::string_view key) const;
    std::optional<double> optionalDouble(std::string_view key) const;
    std::optional<bool> optionalBool(std::string_view key) const;
    std::optional<JsonObject> optionalObject(std::string_view key) const;
    std::optional<JsonArray> optionalArray(std::string_view key) const;

    QString requiredString(std::string_view key) const;
    qint64 requiredInt(std::string_view key) const;
    double requiredDouble(std::string_view key) const;
    bool requiredBool(std::string_view key) const;
    JsonObject requiredObject(std::string_view key) const;
    JsonArray requiredArray(std::string_view key) const;

    std::optional<QString> tolerantString(std::string_view key) const;
    std::optional<qint64> tolerantInt(std::string_view key) const;
    std::optional<double> tolerantDouble(std::string_view key) const;
    std::optional<bool> tolerantBool(std::string_view key) const;

    /// The members as sent, wire keys unconverted, sorted by wire key (for maps from String to a
    /// value). Of a key sent twice, the last value counts.
    std::vector<std::pair<QString, JsonValue>> entries() const;
    QStringList wireKeys() const;

    /// The coding path of `key` below this object, for error texts.
    QString codingPathOf(std::string_view key) const;
    /// A failure at `key`: a `JsonDecodingError` with the key's coding path.
    [[noreturn]] void fail(std::string_view key, const QString &debugDescription) const;
    /// The failure of a required key that is absent or null.
    [[noreturn]] void failMissing(std::string_view key) const;

private:
    JsonValue valueAt(const JsonMember &found, std::string_view key) const;

    JsonNode m_node;
    const JsonDocument *m_document;
    LazyCodingPath m_path;
    KeyDecoding m_keyDecoding;
    // The parse the object belongs to, which tells its lookups apart from those of an earlier reply.
    std::uint64_t m_generation;
};

/// Alternate keys: the first key of `keys` whose `read` gives a value wins; a later key is consulted
/// only when every earlier one read as absent, and a failing read fails at once.
/// `firstOf({"collectionUuid", "uuid"}, [&](auto key) { return object.optionalString(key); })`
template <typename Read>
auto firstOf(std::initializer_list<std::string_view> keys, Read &&read) -> decltype(read(std::string_view()))
{
    for (std::string_view key : keys) {
        if (auto result = read(key))
            return result;
    }
    return std::nullopt;
}

/// Every element of `array` decoded with `T::decode(const JsonObject &)`; an element that is not an
/// object, or that fails, fails the list.
template <typename T>
QList<T> decodeObjectList(const JsonArray &array)
{
    return array.map([](const JsonValue &element) { return T::decode(JsonObject(element)); });
}

/// A nested record under `key`: nothing for absent or null; a value that is not an object, or that
/// fails, fails.
template <typename T>
std::optional<T> decodeOptionalRecord(const JsonObject &object, std::string_view key)
{
    if (const auto nested = object.optionalObject(key))
        return T::decode(*nested);
    return std::nullopt;
}

/// A nested list of records under `key`: nothing for absent or null; a value that is not an array, or
/// any element that fails, fails.
template <typename T>
std::optional<QList<T>> decodeOptionalRecordList(const JsonObject &object, std::string_view key)
{
    if (const auto array = object.optionalArray(key))
        return decodeObjectList<T>(*array);
    return std::nullopt;
}

} // namespace quendel
