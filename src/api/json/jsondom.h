#pragma once

// The parser behind `JsonNode`; included only by the wire layer's own sources.

#include "api/json/jsonnode.h"

#include <cstring>
#include <simdjson.h>
#include <type_traits>

namespace quendel::jsondom {

static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
static_assert(sizeof(simdjson::dom::element) == sizeof(JsonNode::Ref));

inline simdjson::dom::element element(const JsonNode &node)
{
    simdjson::dom::element result;
    const JsonNode::Ref ref = node.ref();
    std::memcpy(static_cast<void *>(&result), &ref, sizeof result);
    return result;
}

inline JsonNode node(const simdjson::dom::element &element)
{
    JsonNode::Ref ref;
    std::memcpy(&ref, static_cast<const void *>(&element), sizeof ref);
    return JsonNode(ref);
}

} // namespace quendel::jsondom
