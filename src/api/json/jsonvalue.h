#pragma once

#include "api/json/jsondecodingerror.h"
#include "api/json/jsondocument.h"
#include "api/json/jsonnode.h"
#include "api/json/keyconversion.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendel {

class JsonObject;
class JsonArray;

/// One step of a coding path, shared by the containers below it.
struct CodingPathNode {
    std::shared_ptr<const CodingPathNode> parent;
    std::string key; // empty for an array element
    qint64 index = -1;
    /// The position among the parent's members or elements.
    std::size_t ordinal = 0;
};

/// The text of a coding path: keys joined with ".", array elements as "[index]".
QString codingPathText(const CodingPathNode *node);

/// A read-only view of one JSON value with its coding path. The document it points into must outlive it.
///
/// Reading kinds: `optional…` gives nothing for JSON null and fails (throws `JsonDecodingError`) for a
/// value of another JSON type; `required…` also fails for null. A String takes a JSON string; an Int a
/// number with an integral value in the signed 64-bit range (42.0 counts, 42.5 does not); a Double any
/// number; a Bool only true and false.
class JsonValue {
public:
    /// The document's root value; an empty coding path.
    explicit JsonValue(const JsonDocument &document, KeyDecoding keyDecoding = KeyDecoding::FromSnakeCase);
    /// The value at `key` (or at `index` when `key` is empty), the child at `ordinal` of the container at
    /// `parent`.
    JsonValue(JsonNode node, const JsonDocument *document, std::shared_ptr<const CodingPathNode> parent,
              std::string key, qint64 index, std::size_t ordinal, KeyDecoding keyDecoding);

    JsonNode node() const { return m_node; }
    const JsonDocument *document() const { return m_document; }
    QString codingPath() const;
    /// This value's place as a path node, for the containers read from it (none for the root).
    std::shared_ptr<const CodingPathNode> pathNode() const;
    KeyDecoding keyDecoding() const { return m_keyDecoding; }

    bool isNull() const { return m_node.kind() == JsonNode::Kind::Null; }
    bool isString() const { return m_node.kind() == JsonNode::Kind::String; }
    bool isNumber() const { return m_node.isNumber(); }
    bool isBool() const { return m_node.kind() == JsonNode::Kind::Bool; }
    bool isObject() const { return m_node.kind() == JsonNode::Kind::Object; }
    bool isArray() const { return m_node.kind() == JsonNode::Kind::Array; }

    /// This value's JSON text exactly as the parsed bytes hold it (no copy is written out).
    std::string_view rawJson() const;

    std::optional<QString> optionalString() const;
    std::optional<qint64> optionalInt() const;
    std::optional<double> optionalDouble() const;
    std::optional<bool> optionalBool() const;
    std::optional<JsonObject> optionalObject() const;
    std::optional<JsonArray> optionalArray() const;

    QString requiredString() const;
    qint64 requiredInt() const;
    double requiredDouble() const;
    bool requiredBool() const;
    JsonObject requiredObject() const;
    JsonArray requiredArray() const;

    /// Readings that never fail: a value of the wrong type gives nothing, like null.
    std::optional<QString> tolerantString() const;
    std::optional<qint64> tolerantInt() const;
    std::optional<double> tolerantDouble() const;
    std::optional<bool> tolerantBool() const;

    /// A failure at this value: a `JsonDecodingError` with this value's coding path.
    [[noreturn]] void fail(const QString &debugDescription) const;

private:
    [[noreturn]] void failTypeMismatch(const char *expected) const;
    [[noreturn]] void failNull(const char *expected) const;

    JsonNode m_node;
    const JsonDocument *m_document = nullptr;
    // The path is only put together when an error or a nested container needs it, so reading a
    // scalar field allocates nothing.
    std::shared_ptr<const CodingPathNode> m_parent;
    std::string m_key;
    qint64 m_index = -1;
    std::size_t m_ordinal = 0;
    bool m_isRoot = true;
    KeyDecoding m_keyDecoding;
};

/// The coding path of a container, kept as the value it was read from and made into a path node only
/// when a nested value or an error needs one: reading a list of records makes none for its elements.
class LazyCodingPath {
public:
    explicit LazyCodingPath(const JsonValue &place) : m_place(place) {}

    /// The container's place as a path node, made on the first call (none for the root).
    const std::shared_ptr<const CodingPathNode> &node() const;
    QString text() const { return m_place.codingPath(); }

private:
    JsonValue m_place;
    mutable std::shared_ptr<const CodingPathNode> m_node;
    mutable bool m_made = false;
};

/// The JSON type of `value` in words ("a string", "null" …), for error texts.
QString jsonTypeDescription(JsonNode value);

/// UTF-8 wire text as a QString.
QString qStringFromJsonText(std::string_view text);

/// Runs `read` and gives nothing instead of its decoding error: the tolerant reading kind over any
/// reading (`tolerant([&] { return object.optionalObject("data"); })`).
template <typename Read>
auto tolerant(Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

} // namespace quendel
