#pragma once

#include "api/json/jsonarraywriter.h"
#include "api/json/keyconversion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <concepts>
#include <optional>
#include <string_view>
#include <utility>

namespace quendel {

/// Builds one JSON object of a request body. Under `KeyEncoding::ToSnakeCase` (the default, as for every
/// body sent to the service) each key string is written in snake_case ("workspaceUUID" as
/// "workspace_uuid"); a map's own keys are written with a writer made with `KeyEncoding::Exact`.
/// Keys stay in the order they were set, and setting a key again replaces its value in place.
class JsonObjectWriter {
public:
    explicit JsonObjectWriter(KeyEncoding keyEncoding = KeyEncoding::ToSnakeCase);

    JsonObjectWriter &set(std::string_view key, const QString &value);
    JsonObjectWriter &set(std::string_view key, bool value);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonObjectWriter &set(std::string_view key, T value)
    {
        return setInteger(key, static_cast<qint64>(value));
    }
    JsonObjectWriter &set(std::string_view key, double value);
    JsonObjectWriter &set(std::string_view key, const JsonObjectWriter &value);
    JsonObjectWriter &set(std::string_view key, const JsonArrayWriter &value);
    // A C string would silently become a bool: write QStringLiteral("…").
    JsonObjectWriter &set(std::string_view key, const char *) = delete;

    /// A list of plain values (texts, numbers, flags) as a JSON array.
    template <typename T>
    JsonObjectWriter &set(std::string_view key, const QList<T> &values)
    {
        JsonArrayWriter array;
        for (const T &value : values)
            array.append(value);
        return set(key, array);
    }

    /// Writes the value when there is one; an absent value leaves the key out (bodies hold no null).
    template <typename T>
    JsonObjectWriter &setIfPresent(std::string_view key, const std::optional<T> &value)
    {
        if (value)
            set(key, *value);
        return *this;
    }

    /// Writes the value, or JSON null when there is none (for the rare key the service clears with null).
    template <typename T>
    JsonObjectWriter &setOrNull(std::string_view key, const std::optional<T> &value)
    {
        if (value)
            return set(key, *value);
        return setNull(key);
    }

    JsonObjectWriter &setNull(std::string_view key);

    bool isEmpty() const { return m_json.empty(); }
    const OrderedJson &json() const { return m_json; }
    /// Moves the written object out, leaving this writer empty.
    OrderedJson takeJson() { return std::exchange(m_json, OrderedJson::object()); }
    /// The compact UTF-8 JSON text ("{}" for an empty object).
    QByteArray toBytes() const;

private:
    JsonObjectWriter &setInteger(std::string_view key, qint64 value);
    JsonObjectWriter &setJson(std::string_view key, OrderedJson value);
    std::string wireKey(std::string_view key) const;

    KeyEncoding m_keyEncoding;
    OrderedJson m_json;
};

/// The compact UTF-8 text of any written JSON value.
QByteArray jsonBytes(const OrderedJson &json);

} // namespace quendel
