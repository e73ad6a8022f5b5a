#include "api/json/jsonvalue.h"

#include "api/json/jsonarray.h"
#include "api/json/jsonobject.h"

#include <cmath>
#include <limits>

namespace quendel {

namespace {

// 2^63: the first double above the signed 64-bit range.
constexpr double twoPow63 = 9223372036854775808.0;

std::optional<qint64> integerOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    case Json::value_t::number_float: {
        // 42.0 counts as the integer 42; 42.5 and values outside the range do not.
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number || number < -twoPow63 || number >= twoPow63)
            return std::nullopt;
        return qint64(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

JsonValue::JsonValue(const Json &value, KeyDecoding keyDecoding)
    : m_value(&value)
    , m_keyDecoding(keyDecoding)
{
}

JsonValue::JsonValue(const Json &value, std::shared_ptr<const CodingPathNode> parent, std::string key,
                     qint64 index, KeyDecoding keyDecoding)
    : m_value(&value)
    , m_parent(std::move(parent))
    , m_key(std::move(key))
    , m_index(index)
    , m_isRoot(false)
    , m_keyDecoding(keyDecoding)
{
}

QString JsonValue::codingPath() const
{
    if (m_isRoot)
        return {};
    const CodingPathNode node{m_parent, m_key, m_index};
    return codingPathText(&node);
}

std::shared_ptr<const CodingPathNode> JsonValue::pathNode() const
{
    if (m_isRoot)
        return nullptr;
    return std::make_shared<const CodingPathNode>(CodingPathNode{m_parent, m_key, m_index});
}

std::optional<QString> JsonValue::optionalString() const
{
    if (m_value->is_null())
        return std::nullopt;
    if (!m_value->is_string())
        failTypeMismatch("a string");
    return qStringFromJsonText(m_value->get_ref<const std::string &>());
}

std::optional<qint64> JsonValue::optionalInt() const
{
    if (m_value->is_null())
        return std::nullopt;
    if (const auto integer = integerOf(*m_value))
        return integer;
    if (m_value->is_number())
        fail(QStringLiteral("Expected an integer within the signed 64-bit range"));
    failTypeMismatch("an integer");
}

std::optional<double> JsonValue::optionalDouble() const
{
    if (m_value->is_null())
        return std::nullopt;
    if (!m_value->is_number())
        failTypeMismatch("a number");
    return m_value->get<double>();
}

std::optional<bool> JsonValue::optionalBool() const
{
    if (m_value->is_null())
        return std::nullopt;
    if (!m_value->is_boolean())
        failTypeMismatch("a boolean");
    return m_value->get<bool>();
}

std::optional<JsonObject> JsonValue::optionalObject() const
{
    if (m_value->is_null())
        return std::nullopt;
    return JsonObject(*this);
}

std::optional<JsonArray> JsonValue::optionalArray() const
{
    if (m_value->is_null())
        return std::nullopt;
    return JsonArray(*this);
}

QString JsonValue::requiredString() const
{
    if (auto value = optionalString())
        return *value;
    failNull("a string");
}

qint64 JsonValue::requiredInt() const
{
    if (auto value = optionalInt())
        return *value;
    failNull("an integer");
}

double JsonValue::requiredDouble() const
{
    if (auto value = optionalDouble())
        return *value;
    failNull("a number");
}

bool JsonValue::requiredBool() const
{
    if (auto value = optionalBool())
        return *value;
    failNull("a boolean");
}

JsonObject JsonValue::requiredObject() const
{
    return JsonObject(*this);
}

JsonArray JsonValue::requiredArray() const
{
    return JsonArray(*this);
}

std::optional<QString> JsonValue::tolerantString() const
{
    if (!m_value->is_string())
        return std::nullopt;
    return qStringFromJsonText(m_value->get_ref<const std::string &>());
}

std::optional<qint64> JsonValue::tolerantInt() const
{
    return integerOf(*m_value);
}

std::optional<double> JsonValue::tolerantDouble() const
{
    if (!m_value->is_number())
        return std::nullopt;
    return m_value->get<double>();
}

std::optional<bool> JsonValue::tolerantBool() const
{
    if (!m_value->is_boolean())
        return std::nullopt;
    return m_value->get<bool>();
}

void JsonValue::fail(const QString &debugDescription) const
{
    throw JsonDecodingError(codingPath(), debugDescription);
}

void JsonValue::failTypeMismatch(const char *expected) const
{
    fail(QStringLiteral("Expected %1 but found %2").arg(QLatin1String(expected), jsonTypeDescription(*m_value)));
}

void JsonValue::failNull(const char *expected) const
{
    fail(QStringLiteral("Expected %1 but found null").arg(QLatin1String(expected)));
}

QString jsonTypeDescription(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return QStringLiteral("a number");
    case Json::value_t::string:
        return QStringLiteral("a string");
    case Json::value_t::array:
        return QStringLiteral("an array");
    case Json::value_t::object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("an unsupported value");
    }
}

QString qStringFromJsonText(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString codingPathText(const CodingPathNode *node)
{
    QString path;
    for (; node; node = node->parent.get()) {
        QString step = node->key.empty() ? u'[' + QString::number(node->index) + u']'
                                         : QString::fromStdString(node->key);
        if (!path.isEmpty() && !path.startsWith(u'['))
            step += u'.';
        path.prepend(step);
    }
    return path;
}

} // namespace quendel
