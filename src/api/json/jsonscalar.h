#pragma once

#include "api/json/jsonnode.h"

#include <QtGlobal>
#include <optional>
#include <string_view>

namespace quendel {

/// One value as a forward reader met it: a scalar with what the JSON held, or only the kind of an array
/// or object that it passed over. Readings ask it what they ask of a `JsonNode`. A string's text lives
/// as long as the parse that read it.
class JsonScalar {
public:
    /// JSON null.
    JsonScalar() = default;

    static JsonScalar ofString(std::string_view text);
    static JsonScalar ofBool(bool value);
    static JsonScalar ofInteger(qint64 value);
    static JsonScalar ofUnsigned(quint64 value);
    static JsonScalar ofDouble(double value);
    /// What a parsed document's value holds.
    static JsonScalar of(const JsonNode &node);
    /// An array or object, its content not kept.
    static JsonScalar ofContainer(JsonNode::Kind kind);

    JsonNode::Kind kind() const { return m_kind; }
    bool isNumber() const
    {
        return m_kind == JsonNode::Kind::Integer || m_kind == JsonNode::Kind::Unsigned
               || m_kind == JsonNode::Kind::Double;
    }
    std::string_view string() const { return m_kind == JsonNode::Kind::String ? m_text : std::string_view(); }
    bool boolean() const { return m_kind == JsonNode::Kind::Bool && m_value.boolean; }
    qint64 integer() const { return m_kind == JsonNode::Kind::Integer ? m_value.integer : 0; }
    quint64 unsignedInteger() const { return m_kind == JsonNode::Kind::Unsigned ? m_value.unsignedInteger : 0; }
    /// Any number as a double.
    double number() const
    {
        return m_kind == JsonNode::Kind::Integer ? double(m_value.integer) : otherNumber();
    }
    /// A number with an integral value in the signed 64-bit range (42.0 counts, 42.5 does not).
    std::optional<qint64> integerValue() const
    {
        if (m_kind == JsonNode::Kind::Integer)
            return m_value.integer;
        return otherIntegerValue();
    }

private:
    // The value of the kind: the text of a string, one of these for the other scalars.
    union Value {
        bool boolean;
        qint64 integer;
        quint64 unsignedInteger;
        double number;
    };
    JsonScalar(JsonNode::Kind kind, Value value, std::string_view text = {}) : m_kind(kind), m_text(text), m_value(value) {}

    double otherNumber() const;
    std::optional<qint64> otherIntegerValue() const;

    JsonNode::Kind m_kind = JsonNode::Kind::Null;
    std::string_view m_text;
    Value m_value{};
};

/// The signed 64-bit integer that `value` is exactly, if any.
std::optional<qint64> integralValueOf(quint64 value);
std::optional<qint64> integralValueOf(double value);

} // namespace quendel
