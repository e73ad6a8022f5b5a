#pragma once

#include <QString>
#include <QtGlobal>
#include <concepts>
#include <nlohmann/json.hpp>

namespace quendel {

/// JSON written for the wire: objects keep their keys in the order they were set.
using OrderedJson = nlohmann::ordered_json;
/// A JSON value built in memory with its keys sorted, as tests build the replies they decode.
using Json = nlohmann::json;

class JsonObjectWriter;

/// Builds one JSON array of a request body, element by element.
class JsonArrayWriter {
public:
    JsonArrayWriter();

    JsonArrayWriter &append(const QString &value);
    JsonArrayWriter &append(bool value);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonArrayWriter &append(T value)
    {
        return appendInteger(static_cast<qint64>(value));
    }
    JsonArrayWriter &append(double value);
    JsonArrayWriter &append(const JsonObjectWriter &value);
    JsonArrayWriter &append(JsonObjectWriter &&value);
    JsonArrayWriter &append(const JsonArrayWriter &value);
    // A C string would silently become a bool: write QStringLiteral("…").
    JsonArrayWriter &append(const char *) = delete;
    JsonArrayWriter &appendNull();

    bool isEmpty() const { return m_json.empty(); }
    const OrderedJson &json() const { return m_json; }

private:
    JsonArrayWriter &appendInteger(qint64 value);

    OrderedJson m_json;
};

} // namespace quendel
