/*
 * Builds values tagged with their JSON kind and reads them back as numbers. The factories fill the
 * union member that belongs to the kind, and the readers check the kind before they touch that
 * member. Signed integers are answered inline in the header; otherNumber and otherIntegerValue
 * take the remaining kinds, the latter through integralValueOf.
 */
#include "api/json/jsonscalar.h"

#include <cmath>
#include <limits>

namespace quendel {

JsonScalar JsonScalar::ofString(std::string_view text)
{
    return JsonScalar(JsonNode::Kind::String, {}, text);
}

JsonScalar JsonScalar::ofBool(bool value)
{
    return JsonScalar(JsonNode::Kind::Bool, {.boolean = value});
}

JsonScalar JsonScalar::ofInteger(qint64 value)
{
    return JsonScalar(JsonNode::Kind::Integer, {.integer = value});
}

JsonScalar JsonScalar::ofUnsigned(quint64 value)
{
    return JsonScalar(JsonNode::Kind::Unsigned, {.unsignedInteger = value});
}

JsonScalar JsonScalar::ofDouble(double value)
{
    return JsonScalar(JsonNode::Kind::Double, {.number = value});
}

JsonScalar JsonScalar::of(const JsonNode &node)
{
    switch (node.kind()) {
    case JsonNode::Kind::String:
        return ofString(node.string());
    case JsonNode::Kind::Bool:
        return ofBool(node.boolean());
    case JsonNode::Kind::Integer:
        return ofInteger(node.integer());
    case JsonNode::Kind::Unsigned:
        return ofUnsigned(node.unsignedInteger());
    case JsonNode::Kind::Double:
        return ofDouble(node.number());
    case JsonNode::Kind::Array:
    case JsonNode::Kind::Object:
        return ofContainer(node.kind());
    case JsonNode::Kind::Null:
        break;
    }
    return JsonScalar();
}

JsonScalar JsonScalar::ofContainer(JsonNode::Kind kind)
{
    return JsonScalar(kind, {});
}

double JsonScalar::otherNumber() const
{
    switch (m_kind) {
    case JsonNode::Kind::Unsigned:
        return double(m_value.unsignedInteger);
    case JsonNode::Kind::Double:
        return m_value.number;
    default:
        // number() has already answered Integer, so what arrives here is no number and reads as 0.
        return 0;
    }
}

std::optional<qint64> JsonScalar::otherIntegerValue() const
{
    switch (m_kind) {
    case JsonNode::Kind::Unsigned:
        return integralValueOf(m_value.unsignedInteger);
    case JsonNode::Kind::Double:
        return integralValueOf(m_value.number);
    default:
        return std::nullopt;
    }
}

std::optional<qint64> integralValueOf(quint64 value)
{
    // The limit is 9223372036854775807; a value one higher would turn negative in the cast below.
    if (value > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(value);
}

std::optional<qint64> integralValueOf(double value)
{
    // 2^63: the first double above the signed 64-bit range.
    constexpr double twoPow63 = 9223372036854775808.0;
    // The lower bound is inclusive because -2^63 fits a qint64, while 2^63 is one past its
    // maximum. All checks come before the cast, which is undefined for a double out of range. So
    // 1e3 gives 1000, while 0.5, NaN and 2^63 give nothing.
    if (!std::isfinite(value) || std::trunc(value) != value || value < -twoPow63 || value >= twoPow63)
        return std::nullopt;
    return qint64(value);
}

} // namespace quendel
