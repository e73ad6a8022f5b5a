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

    const Json &json() const { return *m_value; }
    QString codingPath() const { return codingPathText(m_path.get()); }
    KeyDecoding keyDecoding() const { return m_keyDecoding; }

    std::size_t size() const { return m_value->size(); }
    bool isEmpty() const { return m_value->empty(); }
    JsonValue at(std::size_t index) const;

    /// Every element read by `decode(const JsonValue &)`, in order; the first failure fails the list.
    template <typename Decode>
    auto map(Decode &&decode) const
    {
        using Element = decltype(decode(std::declval<const JsonValue &>()));
        QList<Element> result;
        result.reserve(qsizetype(size()));
        for (std::size_t index = 0; index < size(); ++index)
            result.append(decode(at(index)));
        return result;
    }

    class const_iterator {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = JsonValue;
        const_iterator(const JsonArray *array, std::size_t index) : m_array(array), m_index(index) {}
        JsonValue operator*() const { return m_array->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const JsonArray *m_array;
        std::size_t m_index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    const Json *m_value;
    std::shared_ptr<const CodingPathNode> m_path;
    KeyDecoding m_keyDecoding;
};

} // namespace quendel
