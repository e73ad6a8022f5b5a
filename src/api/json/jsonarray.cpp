#include "api/json/jsonarray.h"

namespace quendel {

JsonArray::JsonArray(const JsonValue &value)
    : m_value(&value.json())
    , m_path(value.pathNode())
    , m_keyDecoding(value.keyDecoding())
{
    if (!m_value->is_array())
        value.fail(QStringLiteral("Expected an array but found ") + jsonTypeDescription(*m_value));
}

JsonValue JsonArray::at(std::size_t index) const
{
    return JsonValue((*m_value)[index], m_path, std::string(), qint64(index), m_keyDecoding);
}

} // namespace quendel
