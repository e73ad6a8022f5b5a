#include "api/json/memberlookup.h"

#include "api/json/jsondom.h"

#include <algorithm>
#include <cstring>

namespace quendel {

namespace {

// Objects with more members than this (maps of names, not records) are matched member by member
// every time rather than listed and kept.
constexpr std::size_t largestKeptObject = 64;
constexpr std::size_t shapesKept = 8;
constexpr std::size_t smallestListedObject = 6;

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A plain loop rather than a library search: wire keys are short, and this runs for most members.
bool hasUnderscore(std::string_view text)
{
    for (const char c : text) {
        if (c == '_')
            return true;
    }
    return false;
}

// Cheap tests before the whole conversion is compared. A conversion that changes a key drops at least one
// underscore, and no change of case that ends in ASCII makes the text longer: for an ASCII key string the
// wire key is the longer. The converted key starts with the wire key's first character, lower-cased or as
// it is.
bool mayConvertTo(std::string_view wireKey, std::string_view key, bool keyIsAscii)
{
    if (keyIsAscii && wireKey.size() <= key.size())
        return false;
    const auto first = static_cast<unsigned char>(wireKey.front());
    if (key.empty() || first >= 0x80)
        return true;
    const char lower = first >= 'A' && first <= 'Z' ? char(first - 'A' + 'a') : char(first);
    return key.front() == char(first) || key.front() == lower;
}

// The member that fills `key` of the members that `forEachMember` hands to its visitor: wire key,
// position, and a function giving the value. Of a wire key sent twice the last counts. A wire key spelled
// like the key string fills it unless its conversion changes it ("created_at" becomes "createdAt" and so
// never fills the key string "created_at"); else the bytewise smallest wire key whose conversion equals
// the key string does.
template <typename ForEachMember>
std::optional<MemberLookup::Found> matchingMember(ForEachMember &&forEachMember, std::string_view key,
                                                  KeyDecoding keyDecoding)
{
    // Plain fields rather than optionals: this runs for every member of every read.
    MemberLookup::Found exact;
    MemberLookup::Found converted;
    bool hasExact = false;
    bool hasConverted = false;
    std::string_view convertedKey;
    const bool converting = keyDecoding == KeyDecoding::FromSnakeCase;
    const bool keyIsAscii = converting && isAscii(key);
    forEachMember([&](std::string_view wireKey, std::size_t ordinal, auto &&value) {
        if (wireKey == key) {
            exact = {value(), ordinal};
            hasExact = true;
        } else if (converting && mayConvertTo(wireKey, key, keyIsAscii) && hasUnderscore(wireKey)
                   && wireKeyMatches(wireKey, key) && (!hasConverted || wireKey <= convertedKey)) {
            converted = {value(), ordinal};
            hasConverted = true;
            convertedKey = wireKey;
        }
    });
    // A key string converts to itself unless it holds an underscore.
    if (!converting || (hasExact && (!hasUnderscore(key) || wireKeyMatches(key, key))))
        return hasExact ? std::optional(exact) : std::nullopt;
    return hasConverted ? std::optional(converted) : std::nullopt;
}

// The members of `object` in order; false when it is not an object.
bool listMembers(JsonNode object, std::vector<std::string_view> &wireKeys, std::vector<JsonNode> &values)
{
    wireKeys.clear();
    values.clear();
    simdjson::dom::object members;
    if (jsondom::element(object).get_object().get(members) != simdjson::SUCCESS)
        return false;
    for (const simdjson::dom::key_value_pair member : members) {
        wireKeys.push_back(member.key);
        values.push_back(jsondom::node(member.value));
    }
    return true;
}

// The key sequence as one text: each key's length, then its bytes.
void writeKeySequence(const std::vector<std::string_view> &wireKeys, std::string &text)
{
    text.clear();
    for (const std::string_view wireKey : wireKeys) {
        const auto size = std::uint32_t(wireKey.size());
        text.append(reinterpret_cast<const char *>(&size), sizeof size);
        text.append(wireKey);
    }
}

// Whether `text`, written by `writeKeySequence`, holds `wireKeys`; compared in place.
bool holdsKeySequence(std::string_view text, const std::vector<std::string_view> &wireKeys)
{
    std::size_t position = 0;
    for (const std::string_view wireKey : wireKeys) {
        std::uint32_t size = 0;
        if (text.size() - position < sizeof size)
            return false;
        std::memcpy(&size, text.data() + position, sizeof size);
        position += sizeof size;
        if (size != wireKey.size() || text.size() - position < size
            || std::memcmp(text.data() + position, wireKey.data(), size) != 0)
            return false;
        position += size;
    }
    return position == text.size();
}

} // namespace

std::optional<MemberLookup::Found> MemberLookup::find(JsonNode object, std::uint64_t generation, std::string_view key,
                                                      KeyDecoding keyDecoding)
{
    // Small objects are cheaper to match member by member than to list.
    simdjson::dom::object members;
    if (jsondom::element(object).get_object().get(members) != simdjson::SUCCESS)
        return std::nullopt;
    if (members.size() <= smallestListedObject)
        return matchingMember(
            [&](auto &&visit) {
                std::size_t ordinal = 0;
                for (const simdjson::dom::key_value_pair member : members)
                    visit(member.key, ordinal++, [&] { return jsondom::node(member.value); });
            },
            key, keyDecoding);

    thread_local MemberLookup lookup;
    Shape &shape = lookup.shapeOf(object, generation);
    return lookup.answer(shape, key, keyDecoding);
}

MemberLookup::Shape &MemberLookup::shapeOf(JsonNode object, std::uint64_t generation)
{
    const std::size_t objectIndex = object.ref().index;
    ++m_uses;
    // Generation 0 is a node without a document: it is listed again on every read.
    if (generation != 0) {
        for (Shape &shape : m_shapes) {
            if (shape.generation == generation && shape.objectIndex == objectIndex) {
                shape.lastUse = m_uses;
                return shape;
            }
        }
    }

    listMembers(object, m_scratchWireKeys, m_scratchValues);
    const bool keep = m_scratchWireKeys.size() <= largestKeptObject;
    // Most often the shape read last: it is tried first.
    auto shape = m_shapes.end();
    if (keep) {
        shape = std::max_element(m_shapes.begin(), m_shapes.end(),
                                 [](const Shape &a, const Shape &b) { return a.lastUse < b.lastUse; });
        if (shape != m_shapes.end() && !holdsKeySequence(shape->keys, m_scratchWireKeys))
            shape = std::find_if(m_shapes.begin(), m_shapes.end(), [&](const Shape &candidate) {
                return holdsKeySequence(candidate.keys, m_scratchWireKeys);
            });
    }
    if (shape == m_shapes.end()) {
        if (m_shapes.size() < shapesKept)
            shape = m_shapes.emplace(m_shapes.end());
        else
            shape = std::min_element(m_shapes.begin(), m_shapes.end(),
                                     [](const Shape &a, const Shape &b) { return a.lastUse < b.lastUse; });
        // A large object's answers serve only that object: its slot gets a text that holds no key
        // sequence (every sequence but the empty one is at least four bytes long).
        if (keep)
            writeKeySequence(m_scratchWireKeys, shape->keys);
        else
            shape->keys.assign(1, '\0');
        shape->answers.clear();
    }
    std::swap(shape->wireKeys, m_scratchWireKeys);
    std::swap(shape->values, m_scratchValues);
    shape->nextAnswer = 0;
    shape->generation = generation;
    shape->objectIndex = objectIndex;
    shape->lastUse = m_uses;
    return *shape;
}

std::optional<MemberLookup::Found> MemberLookup::answer(Shape &shape, std::string_view key, KeyDecoding keyDecoding)
{
    const auto matches = [&](const Answer &answer) {
        return answer.keyDecoding == keyDecoding && answer.key == key;
    };
    // Records read their keys in the same order for every object: the answer after the last one is
    // usually the next one asked for.
    std::size_t index = shape.nextAnswer;
    if (index >= shape.answers.size() || !matches(shape.answers[index])) {
        index = std::size_t(std::find_if(shape.answers.begin(), shape.answers.end(), matches) - shape.answers.begin());
        if (index == shape.answers.size()) {
            const auto found = matchingMember(
                [&](auto &&visit) {
                    for (std::size_t ordinal = 0; ordinal < shape.wireKeys.size(); ++ordinal)
                        visit(shape.wireKeys[ordinal], ordinal, [&] { return shape.values[ordinal]; });
                },
                key, keyDecoding);
            shape.answers.push_back({std::string(key), keyDecoding, found ? std::ptrdiff_t(found->ordinal) : -1});
        }
    }
    shape.nextAnswer = index + 1;
    const std::ptrdiff_t ordinal = shape.answers[index].ordinal;
    if (ordinal < 0)
        return std::nullopt;
    return Found{shape.values[std::size_t(ordinal)], std::size_t(ordinal)};
}

} // namespace quendel
