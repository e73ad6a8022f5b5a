/*
 * Collects key and value pairs into an ordered JSON object and turns it into bytes. The setters
 * change their argument into a JSON value and pass it to setJson, the one place where the key is
 * converted and the member stored. toBytes hands the finished object to the free function
 * jsonBytes.
 */
#include "api/json/jsonobjectwriter.h"

namespace quendel {

JsonObjectWriter::JsonObjectWriter(KeyEncoding keyEncoding)
    : m_keyEncoding(keyEncoding)
    , m_json(OrderedJson::object())
{
}

JsonObjectWriter &JsonObjectWriter::set(std::string_view key, const QString &value)
{
    return setJson(key, value.toStdString());
}

JsonObjectWriter &JsonObjectWriter::set(std::string_view key, bool value)
{
    return setJson(key, value);
}

JsonObjectWriter &JsonObjectWriter::set(std::string_view key, double value)
{
    return setJson(key, value);
}

JsonObjectWriter &JsonObjectWriter::set(std::string_view key, const JsonObjectWriter &value)
{
    // The nested object is copied as it stands, so later changes to value do not show here, and
    // its keys keep the encoding of its own writer.
    return setJson(key, value.json());
}

JsonObjectWriter &JsonObjectWriter::set(std::string_view key, const JsonArrayWriter &value)
{
    return setJson(key, value.json());
}

JsonObjectWriter &JsonObjectWriter::setNull(std::string_view key)
{
    return setJson(key, nullptr);
}

JsonObjectWriter &JsonObjectWriter::setInteger(std::string_view key, qint64 value)
{
    return setJson(key, std::int64_t(value));
}

JsonObjectWriter &JsonObjectWriter::setJson(std::string_view key, OrderedJson value)
{
    // Duplicates are judged on the converted key: two key strings with the same wire form share
    // one member, which holds the later value.
    m_json[wireKey(key)] = std::move(value);
    return *this;
}

std::string JsonObjectWriter::wireKey(std::string_view key) const
{
    return m_keyEncoding == KeyEncoding::ToSnakeCase ? convertToSnakeCase(key) : std::string(key);
}

QByteArray JsonObjectWriter::toBytes() const
{
    return jsonBytes(m_json);
}

QByteArray jsonBytes(const OrderedJson &json)
{
    // Texts come from QString, so they are valid UTF-8; replacing is only a guard against a throw.
    const std::string text = json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace quendel
