/*
 * Reads values out of the parsed document through the elements that nodes wrap. Each typed
 * accessor rebuilds the element with jsondom::element() and asks the parser for one type; a
 * mismatch gives an empty, false or zero result instead of an exception, so a caller that must
 * tell the two apart checks kind() first. Children are wrapped again with jsondom::node() and,
 * like the string views, depend on the document staying alive.
 */
#include "api/json/jsonnode.h"

#include "api/json/jsondom.h"
#include "api/json/jsonscalar.h"

#include <algorithm>

namespace quendel {

std::string_view JsonNode::string() const
{
    std::string_view text;
    if (jsondom::element(*this).get_string().get(text) != simdjson::SUCCESS)
        return {};
    return text;
}

// False both for a JSON false and for a value that is no boolean.
bool JsonNode::boolean() const
{
    bool value = false;
    return jsondom::element(*this).get_bool().get(value) == simdjson::SUCCESS && value;
}

// A double gives 0 here even when it is whole, such as 42.0; integerValue() is the one that takes
// those.
qint64 JsonNode::integer() const
{
    int64_t value = 0;
    if (jsondom::element(*this).get_int64().get(value) != simdjson::SUCCESS)
        return 0;
    return value;
}

// A negative integer does not fit and gives 0.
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

std::optional<qint64> JsonNode::integerValue() const
{
    switch (kind()) {
    case Kind::Integer:
        return integer();
    case Kind::Unsigned:
        return integralValueOf(unsignedInteger());
    case Kind::Double:
        return integralValueOf(number());
    default:
        return std::nullopt;
    }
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
    // Repeated keys are counted too, so the ordinal is the position in the JSON text by which
    // JsonDocument::rawText() finds the value again.
    std::size_t ordinal = 0;
    for (const simdjson::dom::key_value_pair member : object)
        result.push_back({member.key, jsondom::node(member.value), ordinal++});
    return result;
}

bool JsonNode::visitMembers(MemberVisitor visitor, void *context) const
{
    simdjson::dom::object object;
    if (jsondom::element(*this).get_object().get(object) != simdjson::SUCCESS)
        return false;
    // Key text and length one by one, as the key lookups read them (see MemberLookup).
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!visitor(context, std::string_view(member.key_c_str(), member.key_length()), jsondom::node(member.value())))
            return false;
    }
    // An empty object ends here as well, since no call has refused.
    return true;
}

std::vector<JsonMember> sortedDistinctMembers(std::vector<JsonMember> members)
{
    // The sort must be stable: equal keys stay in document order, and the loop below relies on
    // that to find the last one.
    std::stable_sort(members.begin(), members.end(),
                     [](const JsonMember &a, const JsonMember &b) { return a.key < b.key; });
    // Of a run of equal keys keep the last, as a map that is assigned each member in turn does.
    std::vector<JsonMember> result;
    result.reserve(members.size());
    for (std::size_t index = 0; index < members.size(); ++index) {
        // For b=1, a=2, b=3 the sorted order is a=2, b=1, b=3; b=1 is skipped because its
        // neighbour has the same key, which leaves a=2 and b=3.
        if (index + 1 < members.size() && members[index + 1].key == members[index].key)
            continue;
        result.push_back(members[index]);
    }
    return result;
}

} // namespace quendel
