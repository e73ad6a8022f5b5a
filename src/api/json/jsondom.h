/*
 * Converts between the parser's element and the opaque JsonNode::Ref by copying bytes, which keeps
 * the parser out of jsonnode.h. node() wraps an element together with its kind, and element()
 * turns the node back into one when a value is read.
 */
#pragma once

// The parser behind `JsonNode`; included only by the wire layer's own sources.

#include "api/json/jsonnode.h"

#include <cstring>
#include <simdjson.h>
#include <type_traits>

namespace quendel::jsondom {

// The memcpy calls below rest on both conditions: plain bytes must carry the whole element, and
// neither side may be longer than the other.
static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
static_assert(sizeof(simdjson::dom::element) == sizeof(JsonNode::Ref));

inline simdjson::dom::element element(const JsonNode &node)
{
    simdjson::dom::element result;
    const JsonNode::Ref ref = node.ref();
    std::memcpy(static_cast<void *>(&result), &ref, sizeof result);
    return result;
}

inline JsonNode::Kind kind(const simdjson::dom::element &element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::ARRAY:
        return JsonNode::Kind::Array;
    case element_type::OBJECT:
        return JsonNode::Kind::Object;
    case element_type::INT64:
        return JsonNode::Kind::Integer;
    case element_type::UINT64:
        return JsonNode::Kind::Unsigned;
    case element_type::DOUBLE:
        return JsonNode::Kind::Double;
    case element_type::STRING:
        return JsonNode::Kind::String;
    case element_type::BOOL:
        return JsonNode::Kind::Bool;
    // Null leaves the switch, so the return below also answers for a type that no case names.
    case element_type::NULL_VALUE:
        break;
    }
    return JsonNode::Kind::Null;
}

inline JsonNode node(const simdjson::dom::element &element)
{
    JsonNode::Ref ref;
    std::memcpy(&ref, static_cast<const void *>(&element), sizeof ref);
    return JsonNode(ref, kind(element));
}

} // namespace quendel::jsondom
