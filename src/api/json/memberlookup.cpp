#include "api/json/memberlookup.h"

#include "api/json/jsondom.h"

#include <algorithm>
#include <cstring>

namespace quendel {

namespace {

// Objects with more members than this (maps of names, not records) keep their answers only while they
// are read: their key sequences are not kept for other objects.
constexpr std::size_t largestKeptObject = 64;
constexpr std::size_t shapesKept = 8;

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

// The position of the wire key that fills `key`, or -1. Of a wire key sent twice the last counts. A wire
// key spelled like the key string fills it unless its conversion changes it ("created_at" becomes
// "createdAt" and so never fills the key string "created_at"); else the bytewise smallest wire key whose
// conversion equals the key string does.
std::ptrdiff_t matchingMember(const std::vector<std::string_view> &wireKeys, std::string_view key,
                              KeyDecoding keyDecoding)
{
    std::ptrdiff_t exact = -1;
    std::ptrdiff_t converted = -1;
    const bool converting = keyDecoding == KeyDecoding::FromSnakeCase;
    const bool keyIsAscii = converting && isAscii(key);
    for (std::size_t ordinal = 0; ordinal < wireKeys.size(); ++ordinal) {
        const std::string_view wireKey = wireKeys[ordinal];
        if (wireKey == key) {
            exact = std::ptrdiff_t(ordinal);
        } else if (converting && mayConvertTo(wireKey, key, keyIsAscii) && hasUnderscore(wireKey)
                   && wireKeyMatches(wireKey, key)
                   && (converted < 0 || wireKey <= wireKeys[std::size_t(converted)])) {
            converted = std::ptrdiff_t(ordinal);
        }
    }
    // A key string converts to itself unless it holds an underscore.
    if (!converting || (exact >= 0 && (!hasUnderscore(key) || wireKeyMatches(key, key))))
        return exact;
    return converted;
}

// The members of `object` in order; false when it is not an object.
bool listMembers(JsonNode object, std::vector<std::string_view> &wireKeys, std::vector<JsonNode> &values)
{
    wireKeys.clear();
    values.clear();
    simdjson::dom::object members;
    if (jsondom::element(object).get_object().get(members) != simdjson::SUCCESS)
        return false;
    // Key text and length are taken one by one, not as a pair copied whole: copying the pair the
    // parser has just put together stalls on every member.
    for (auto member = members.begin(); member != members.end(); ++member) {
        wireKeys.emplace_back(member.key_c_str(), member.key_length());
        values.push_back(jsondom::node(member.value()));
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

const JsonMember *MemberLookup::find(JsonNode object, std::uint64_t generation, std::string_view key,
                                     KeyDecoding keyDecoding)
{
    thread_local MemberLookup lookup;
    Shape &shape = lookup.shapeOf(object, generation);
    return lookup.answer(shape, key, keyDecoding);
}

MemberLookup::Shape &MemberLookup::shapeOf(JsonNode object, std::uint64_t generation)
{
    const std::size_t objectIndex = object.ref().index;
    ++m_uses;
    // Generation 0 is a node without a document: it is listed again on every read. The object read
    // last is looked at first.
    if (generation != 0) {
        if (m_lastShape < m_shapes.size() && m_shapes[m_lastShape].generation == generation
            && m_shapes[m_lastShape].objectIndex == objectIndex) {
            m_shapes[m_lastShape].lastUse = m_uses;
            return m_shapes[m_lastShape];
        }
        for (Shape &shape : m_shapes) {
            if (shape.generation == generation && shape.objectIndex == objectIndex) {
                shape.lastUse = m_uses;
                m_lastShape = std::size_t(&shape - m_shapes.data());
                return shape;
            }
        }
    }

    listMembers(object, m_scratchWireKeys, m_scratchValues);
    const bool keep = m_scratchWireKeys.size() <= largestKeptObject;
    // Most often the shape read last: it is tried first.
    auto shape = m_shapes.end();
    if (keep) {
        if (m_lastShape < m_shapes.size())
            shape = m_shapes.begin() + std::ptrdiff_t(m_lastShape);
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
    m_lastShape = std::size_t(shape - m_shapes.begin());
    return *shape;
}

const JsonMember *MemberLookup::answer(Shape &shape, std::string_view key, KeyDecoding keyDecoding)
{
    const auto matches = [&](const Answer &answer) {
        return answer.keyDecoding == keyDecoding && answer.key == key;
    };
    // Records read their keys in the same order for every object: the answer after the last one is
    // usually the next one asked for.
    std::size_t index = shape.nextAnswer;
    if (index >= shape.answers.size() || !matches(shape.answers[index])) {
        index = std::size_t(std::find_if(shape.answers.begin(), shape.answers.end(), matches) - shape.answers.begin());
        if (index == shape.answers.size())
            shape.answers.push_back({std::string(key), keyDecoding, matchingMember(shape.wireKeys, key, keyDecoding)});
    }
    shape.nextAnswer = index + 1;
    const std::ptrdiff_t ordinal = shape.answers[index].ordinal;
    if (ordinal < 0)
        return nullptr;
    m_found = {shape.wireKeys[std::size_t(ordinal)], shape.values[std::size_t(ordinal)], std::size_t(ordinal)};
    return &m_found;
}

} // namespace quendel
