/*
 * Turns a JSON body into one line of comparable text, once through nlohmann's tree and once
 * through JsonNode. Both describe overloads build on the same three helpers and put a comma after
 * each element or member, so [1,2] reads as [i:1,i:2,] either way. The two must change together,
 * or equal values would read differently.
 */
#include "jsonreadings.h"

#include "api/json/jsondecodingerror.h"
#include "api/json/jsondocument.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace quendel::test {

namespace {

// Quotes and backslashes are escaped along with non-ASCII bytes, so different strings cannot give
// the same text: é in UTF-8 becomes \xc3\xa9, a backslash \x5c. The loop uses unsigned char
// because a negative char would print with leading ff digits.
std::string quotedBytes(std::string_view text)
{
    std::string result = "\"";
    for (const unsigned char c : text) {
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            result += escaped;
        } else {
            result += char(c);
        }
    }
    return result + '"';
}

// -0.0 == 0 holds, so both zeros give "0", the text integral also uses. %a loses no bits, and "d:"
// keeps 1.0 apart from the integer 1, which reads i:1.
std::string floating(double value)
{
    if (value == 0)
        return "0";
    char text[64];
    std::snprintf(text, sizeof text, "d:%a", value);
    return text;
}

// Signed and unsigned 5 both give i:5, so a parser's choice between the two kinds does not show.
template <typename Integer>
std::string integral(Integer value)
{
    return value == 0 ? "0" : "i:" + std::to_string(value);
}

// The test documents are a few levels deep: recursion is fine here.
std::string describe(const nlohmann::json &value)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
        return "null";
    case Type::boolean:
        return value.get<bool>() ? "true" : "false";
    case Type::number_integer:
        return integral(value.get<std::int64_t>());
    case Type::number_unsigned:
        return integral(value.get<std::uint64_t>());
    case Type::number_float:
        return floating(value.get<double>());
    case Type::string:
        return quotedBytes(value.get_ref<const std::string &>());
    case Type::array: {
        std::string result = "[";
        for (const auto &element : value)
            result += describe(element) + ',';
        return result + ']';
    }
    case Type::object: {
        std::string result = "{";
        for (const auto &[key, member] : value.items())
            result += quotedBytes(key) + ':' + describe(member) + ',';
        return result + '}';
    }
    default:
        return "unexpected";
    }
}

std::string describe(const JsonNode &node)
{
    switch (node.kind()) {
    case JsonNode::Kind::Null:
        return "null";
    case JsonNode::Kind::Bool:
        return node.boolean() ? "true" : "false";
    case JsonNode::Kind::Integer:
        return integral(node.integer());
    case JsonNode::Kind::Unsigned:
        return integral(node.unsignedInteger());
    case JsonNode::Kind::Double:
        return floating(node.number());
    case JsonNode::Kind::String:
        return quotedBytes(node.string());
    case JsonNode::Kind::Array: {
        std::string result = "[";
        for (const JsonNode &element : node.elements())
            result += describe(element) + ',';
        return result + ']';
    }
    case JsonNode::Kind::Object: {
        std::string result = "{";
        // nlohmann's object is a sorted map with one entry per key, so these members need the same
        // form to compare equal.
        for (const JsonMember &member : sortedDistinctMembers(node.members()))
            result += quotedBytes(member.key) + ':' + describe(member.value) + ',';
        return result + '}';
    }
    }
    return "unexpected";
}

} // namespace

std::string previousReading(const QByteArray &body)
{
    // With exceptions off, a failed parse returns a discarded value, which describe would call
    // "unexpected".
    const nlohmann::json value = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, /*allow_exceptions=*/false);
    return value.is_discarded() ? "error" : describe(value);
}

std::string currentReading(const QByteArray &body)
{
    try {
        // document stays alive while its nodes are walked, and the returned string owns its text.
        const JsonDocument document = JsonDocument::parse(body);
        return describe(document.root());
    } catch (const JsonDecodingError &) {
        return "error";
    }
}

} // namespace quendel::test
