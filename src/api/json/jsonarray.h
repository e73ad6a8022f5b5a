#pragma once

#include "api/json/jsonvalue.h"

#include <QList>
#include <cstddef>
#include <utility>

namespace quendel {

/// A read-only view of one JSON array; its elements carry the coding path "path[index]".
class JsonArray {
public:
    /// Throws `JsonDecodingError` when `value` is not a JSON array.
    explicit JsonArray(const JsonValue &value);

    JsonNode node() const { return m_node; }
    QString codingPath() const { return m_path.text(); }
    KeyDecoding keyDecoding() const { return m_keyDecoding; }

    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    /// The element at `index` (walks the array from its start: iterate to read them all).
    JsonValue at(std::size_t index) const;

    /// Every element read by `decode(const JsonValue &)`, in order; the first failure fails the list.
    template <typename Decode>
    auto map(Decode &&decode) const
    {
        using Element = decltype(decode(std::declval<const JsonValue &>()));
        QList<Element> result;
        result.reserve(qsizetype(size()));
        for (const JsonValue element : *this)
            result.append(decode(element));
        return result;
    }

    class const_iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = JsonValue;
        const_iterator(const JsonArray *array, JsonNode::Ref position, std::size_t index)
            : m_array(array), m_position(position), m_index(index)
        {
        }
        JsonValue operator*() const;
        const_iterator &operator++();
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const JsonArray *m_array;
        // The parser's position of the element (an array iterator of the same two words).
        JsonNode::Ref m_position;
        std::size_t m_index;
    };
    const_iterator begin() const;
    const_iterator end() const { return {this, {}, m_size}; }

private:
    JsonValue elementAt(JsonNode element, std::size_t index) const;

    JsonNode m_node;
    const JsonDocument *m_document;
    LazyCodingPath m_path;
    KeyDecoding m_keyDecoding;
    std::size_t m_size = 0;
};

} // namespace quendel
