/*
 * Appends each value to an ordered JSON array held in memory and returns the writer, so calls can
 * be chained.
 */
#include "api/json/jsonarraywriter.h"

#include "api/json/jsonobjectwriter.h"

namespace quendel {

// A default-constructed JSON value is null, so starting from array() makes a writer with nothing
// appended yield [] instead.
JsonArrayWriter::JsonArrayWriter()
    : m_json(OrderedJson::array())
{
}

JsonArrayWriter &JsonArrayWriter::append(const QString &value)
{
    m_json.push_back(value.toStdString());
    return *this;
}

JsonArrayWriter &JsonArrayWriter::append(bool value)
{
    m_json.push_back(value);
    return *this;
}

JsonArrayWriter &JsonArrayWriter::append(double value)
{
    m_json.push_back(value);
    return *this;
}

JsonArrayWriter &JsonArrayWriter::append(const JsonObjectWriter &value)
{
    m_json.push_back(value.json());
    return *this;
}

JsonArrayWriter &JsonArrayWriter::append(JsonObjectWriter &&value)
{
    m_json.push_back(value.takeJson());
    return *this;
}

// The nested array is copied in as a single element: appending [2,3] to [1] gives [1,[2,3]].
JsonArrayWriter &JsonArrayWriter::append(const JsonArrayWriter &value)
{
    m_json.push_back(value.json());
    return *this;
}

JsonArrayWriter &JsonArrayWriter::appendNull()
{
    m_json.push_back(nullptr);
    return *this;
}

JsonArrayWriter &JsonArrayWriter::appendInteger(qint64 value)
{
    m_json.push_back(std::int64_t(value));
    return *this;
}

} // namespace quendel
