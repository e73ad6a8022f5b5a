#include "api/json/jsonobject.h"

namespace quendel {

JsonObject::JsonObject(const JsonValue &value)
    : m_value(&value.json())
    , m_path(value.pathNode())
    , m_keyDecoding(value.keyDecoding())
{
    if (!m_value->is_object())
        value.fail(QStringLiteral("Expected an object but found ") + jsonTypeDescription(*m_value));
}

const Json *JsonObject::find(std::string_view key) const
{
    const auto &members = m_value->get_ref<const Json::object_t &>();
    const auto exact = members.find(key);
    if (m_keyDecoding == KeyDecoding::Exact)
        return exact == members.end() ? nullptr : &exact->second;

    // A wire key spelled like the key string fills it unless its conversion changes it ("created_at"
    // becomes "createdAt" and so never fills the key string "created_at").
    if (exact != members.end() && wireKeyMatches(exact->first, key))
        return &exact->second;
    for (const auto &[wireKey, value] : members) {
        if (wireKey.find('_') != std::string::npos && wireKeyMatches(wireKey, key))
            return &value;
    }
    return nullptr;
}

JsonValue JsonObject::valueAt(const Json &value, std::string_view key) const
{
    return JsonValue(value, m_path, std::string(key), -1, m_keyDecoding);
}

std::optional<JsonValue> JsonObject::value(std::string_view key) const
{
    if (const Json *found = find(key))
        return valueAt(*found, key);
    return std::nullopt;
}

bool JsonObject::contains(std::string_view key) const
{
    return find(key) != nullptr;
}

bool JsonObject::hasValue(std::string_view key) const
{
    const Json *found = find(key);
    return found && !found->is_null();
}

std::optional<QString> JsonObject::optionalString(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).optionalString() : std::nullopt;
}

std::optional<qint64> JsonObject::optionalInt(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).optionalInt() : std::nullopt;
}

std::optional<double> JsonObject::optionalDouble(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).optionalDouble() : std::nullopt;
}

std::optional<bool> JsonObject::optionalBool(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).optionalBool() : std::nullopt;
}

std::optional<JsonObject> JsonObject::optionalObject(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).optionalObject() : std::nullopt;
}

std::optional<JsonArray> JsonObject::optionalArray(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).optionalArray() : std::nullopt;
}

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
    const Json *found = find(key);
    return found ? valueAt(*found, key).tolerantString() : std::nullopt;
}

std::optional<qint64> JsonObject::tolerantInt(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).tolerantInt() : std::nullopt;
}

std::optional<double> JsonObject::tolerantDouble(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).tolerantDouble() : std::nullopt;
}

std::optional<bool> JsonObject::tolerantBool(std::string_view key) const
{
    const Json *found = find(key);
    return found ? valueAt(*found, key).tolerantBool() : std::nullopt;
}

std::vector<std::pair<QString, JsonValue>> JsonObject::entries() const
{
    std::vector<std::pair<QString, JsonValue>> result;
    result.reserve(m_value->size());
    for (const auto &[wireKey, value] : m_value->get_ref<const Json::object_t &>())
        result.emplace_back(qStringFromJsonText(wireKey), valueAt(value, wireKey));
    return result;
}

QStringList JsonObject::wireKeys() const
{
    QStringList keys;
    keys.reserve(qsizetype(m_value->size()));
    for (const auto &member : m_value->get_ref<const Json::object_t &>())
        keys.append(qStringFromJsonText(member.first));
    return keys;
}

QString JsonObject::codingPathOf(std::string_view key) const
{
    const CodingPathNode node{m_path, std::string(key), -1};
    return codingPathText(&node);
}

void JsonObject::fail(std::string_view key, const QString &debugDescription) const
{
    throw JsonDecodingError(codingPathOf(key), debugDescription);
}

void JsonObject::failMissing(std::string_view key) const
{
    const Json *found = find(key);
    fail(key, found ? QStringLiteral("Expected a value but found null") : QStringLiteral("No value for the key"));
}

} // namespace quendel
