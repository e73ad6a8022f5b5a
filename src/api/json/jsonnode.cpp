#include "api/json/jsonnode.h"

#include "api/json/jsondom.h"

#include <algorithm>

namespace quendel {

using simdjson::dom::element_type;

JsonNode::Kind JsonNode::kind() const
{
    switch (jsondom::element(*this).type()) {
    case element_type::ARRAY:
        return Kind::Array;
    case element_type::OBJECT:
        return Kind::Object;
    case element_type::INT64:
        return Kind::Integer;
    case element_type::UINT64:
        return Kind::Unsigned;
    case element_type::DOUBLE:
        return Kind::Double;
    case element_type::STRING:
        return Kind::String;
    case element_type::BOOL:
        return Kind::Bool;
    case element_type::NULL_VALUE:
        break;
    }
    return Kind::Null;
}

bool JsonNode::isNumber() const
{
    const Kind k = kind();
    return k == Kind::Integer || k == Kind::Unsigned || k == Kind::Double;
}

std::string_view JsonNode::string() const
{
    std::string_view text;
    if (jsondom::element(*this).get_string().get(text) != simdjson::SUCCESS)
        return {};
    return text;
}

bool JsonNode::boolean() const
{
    bool value = false;
    return jsondom::element(*this).get_bool().get(value) == simdjson::SUCCESS && value;
}

qint64 JsonNode::integer() const
{
    int64_t value = 0;
    if (jsondom::element(*this).get_int64().get(value) != simdjson::SUCCESS)
        return 0;
    return value;
}

quint64 JsonNode::unsignedInteger() const
{
    uint64_t value = 0;
    if (jsondom::element(*this).get_uint64().get(value) != simdjson::SUCCESS)
        return 0;
    return value;
}

double JsonNode::number() const
{
    // get_double() converts integers too.
    double value = 0;
    if (jsondom::element(*this).get_double().get(value) != simdjson::SUCCESS)
        return 0;
    return value;
}

std::vector<JsonNode> JsonNode::elements() const
{
    std::vector<JsonNode> result;
    simdjson::dom::array array;
    if (jsondom::element(*this).get_array().get(array) != simdjson::SUCCESS)
        return result;
    for (const simdjson::dom::element element : array)
        result.push_back(jsondom::node(element));
    return result;
}

std::vector<JsonMember> JsonNode::members() const
{
    std::vector<JsonMember> result;
    simdjson::dom::object object;
    if (jsondom::element(*this).get_object().get(object) != simdjson::SUCCESS)
        return result;
    std::size_t ordinal = 0;
    for (const simdjson::dom::key_value_pair member : object)
        result.push_back({member.key, jsondom::node(member.value), ordinal++});
    return result;
}

std::vector<JsonMember> sortedDistinctMembers(std::vector<JsonMember> members)
{
    std::stable_sort(members.begin(), members.end(),
                     [](const JsonMember &a, const JsonMember &b) { return a.key < b.key; });
    // Of a run of equal keys keep the last, as a map that is assigned each member in turn does.
    std::vector<JsonMember> result;
    result.reserve(members.size());
    for (std::size_t index = 0; index < members.size(); ++index) {
        if (index + 1 < members.size() && members[index + 1].key == members[index].key)
            continue;
        result.push_back(members[index]);
    }
    return result;
}

} // namespace quendel
