/*
 * Gives keyed access to the members of one JSON object. Single lookups go through member(); the
 * optional readers for scalars answer straight from the found node when its kind fits, and
 * otherwise build a JsonValue with valueAt() and let it decide. The required readers sit on the
 * optional ones and throw through failMissing() when these return nothing, while the tolerant ones
 * hand any found member to JsonValue. entries() and wireKeys() bypass the lookup and list the
 * members sorted, with a repeated key reduced to its last occurrence.
 */
#include "api/json/jsonobject.h"

#include "api/json/memberlookup.h"

namespace quendel {

// The node is stored before the check because the message describes it. Without a document the
// generation is 0, which no parse receives, as JsonDocument counts them from 1.
JsonObject::JsonObject(const JsonValue &value)
    : m_node(value.node())
    , m_document(value.document())
    , m_path(value)
    , m_keyDecoding(value.keyDecoding())
    , m_generation(value.document() ? value.document()->generation() : 0)
{
    if (!value.isObject())
        value.fail(QStringLiteral("Expected an object but found ") + jsonTypeDescription(m_node));
}

const JsonMember *JsonObject::member(std::string_view key) const
{
    return MemberLookup::find(m_node, m_generation, key, m_keyDecoding);
}

// The path gets the key the caller asked with, copied so that it outlives the view, and the
// ordinal goes along to keep the member's place in the JSON text.
JsonValue JsonObject::valueAt(const JsonMember &found, std::string_view key) const
{
    return JsonValue(found.value, m_document, m_path.node(), std::string(key), -1, found.ordinal, m_keyDecoding);
}

std::optional<JsonValue> JsonObject::value(std::string_view key) const
{
    if (const JsonMember *found = member(key))
        return valueAt(*found, key);
    return std::nullopt;
}

bool JsonObject::contains(std::string_view key) const
{
    return member(key) != nullptr;
}

// A member that holds null counts for contains() but not here.
bool JsonObject::hasValue(std::string_view key) const
{
    const JsonMember *found = member(key);
    return found && found->value.kind() != JsonNode::Kind::Null;
}

// A string is read without building a path. Any other kind, null included, goes through JsonValue,
// and an absent key gives nothing.
std::optional<QString> JsonObject::optionalString(std::string_view key) const
{
    const JsonMember *found = member(key);
    if (found && found->value.kind() == JsonNode::Kind::String)
        return qStringFromJsonText(found->value.string());
    return found ? valueAt(*found, key).optionalString() : std::nullopt;
}

// Takes the short way for integral numbers of any kind, so 42.0 gives 42; what integerValue()
// declines, such as 42.5 or a string, is left to JsonValue.
std::optional<qint64> JsonObject::optionalInt(std::string_view key) const
{
    const JsonMember *found = member(key);
    if (!found)
        return std::nullopt;
    if (const auto integer = found->value.integerValue())
        return integer;
    return valueAt(*found, key).optionalInt();
}

// Integers take the short way too, since number() converts them: 3 gives 3.0.
std::optional<double> JsonObject::optionalDouble(std::string_view key) const
{
    const JsonMember *found = member(key);
    if (found && found->value.isNumber())
        return found->value.number();
    return found ? valueAt(*found, key).optionalDouble() : std::nullopt;
}

std::optional<bool> JsonObject::optionalBool(std::string_view key) const
{
    const JsonMember *found = member(key);
    if (found && found->value.kind() == JsonNode::Kind::Bool)
        return found->value.boolean();
    return found ? valueAt(*found, key).optionalBool() : std::nullopt;
}

// There is no short way for containers: the result needs the document and path that only the
// JsonValue carries.
std::optional<JsonObject> JsonObject::optionalObject(std::string_view key) const
{
    const JsonMember *found = member(key);
    return found ? valueAt(*found, key).optionalObject() : std::nullopt;
}

std::optional<JsonArray> JsonObject::optionalArray(std::string_view key) const
{
    const JsonMember *found = member(key);
    return found ? valueAt(*found, key).optionalArray() : std::nullopt;
}

// failMissing() throws on every path, so nothing has to be returned after it; the other required
// readers work the same way.
QString JsonObject::requiredString(std::string_view key) const
{
    if (auto value = optionalString(key))
        return *value;
    failMissing(key);
}

qint64 JsonObject::requiredInt(std::string_view key) const
{
    if (auto value = optionalInt(key))
        return *value;
    failMissing(key);
}

double JsonObject::requiredDouble(std::string_view key) const
{
    if (auto value = optionalDouble(key))
        return *value;
    failMissing(key);
}

bool JsonObject::requiredBool(std::string_view key) const
{
    if (auto value = optionalBool(key))
        return *value;
    failMissing(key);
}

JsonObject JsonObject::requiredObject(std::string_view key) const
{
    if (auto value = optionalObject(key))
        return *value;
    failMissing(key);
}

JsonArray JsonObject::requiredArray(std::string_view key) const
{
    if (auto value = optionalArray(key))
        return *value;
    failMissing(key);
}

std::optional<QString> JsonObject::tolerantString(std::string_view key) const
{
    const JsonMember *found = member(key);
    return found ? valueAt(*found, key).tolerantString() : std::nullopt;
}

std::optional<qint64> JsonObject::tolerantInt(std::string_view key) const
{
    const JsonMember *found = member(key);
    return found ? valueAt(*found, key).tolerantInt() : std::nullopt;
}

std::optional<double> JsonObject::tolerantDouble(std::string_view key) const
{
    const JsonMember *found = member(key);
    return found ? valueAt(*found, key).tolerantDouble() : std::nullopt;
}

std::optional<bool> JsonObject::tolerantBool(std::string_view key) const
{
    const JsonMember *found = member(key);
    return found ? valueAt(*found, key).tolerantBool() : std::nullopt;
}

std::vector<std::pair<QString, JsonValue>> JsonObject::entries() const
{
    // Ordinals were assigned before the sort, so each entry still knows its place in the document
    // although the list is in key order.
    const std::vector<JsonMember> members = sortedDistinctMembers(m_node.members());
    std::vector<std::pair<QString, JsonValue>> result;
    result.reserve(members.size());
    for (const JsonMember &member : members) {
        result.emplace_back(qStringFromJsonText(member.key),
                            JsonValue(member.value, m_document, m_path.node(), std::string(member.key), -1, member.ordinal,
                                      m_keyDecoding));
    }
    return result;
}

// These are the keys as sent: the object's key decoding is not applied.
QStringList JsonObject::wireKeys() const
{
    QStringList keys;
    for (const JsonMember &member : sortedDistinctMembers(m_node.members()))
        keys.append(qStringFromJsonText(member.key));
    return keys;
}

// Hangs a temporary node below this object's path, so a key that has no member can be named too.
// For "uuid" in data.transcripts[2] the text is data.transcripts[2].uuid.
QString JsonObject::codingPathOf(std::string_view key) const
{
    const CodingPathNode node{m_path.node(), std::string(key), -1, 0};
    return codingPathText(&node);
}

void JsonObject::fail(std::string_view key, const QString &debugDescription) const
{
    throw JsonDecodingError(codingPathOf(key), debugDescription);
}

// Looks the key up once more only to choose the message: a member that is present but gave no
// value is reported as null, an absent one as missing.
void JsonObject::failMissing(std::string_view key) const
{
    fail(key, contains(key) ? QStringLiteral("Expected a value but found null") : QStringLiteral("No value for the key"));
}

} // namespace quendel
