/*
 * Gives a read-only view over an array in the parser's document. The constructor checks the type
 * and fixes the element count, and iteration then carries a parser position and an index side by
 * side. The position finds the element, while the index names it in the coding path and decides
 * when the loop ends.
 */
#include "api/json/jsonarray.h"

#include "api/json/jsondom.h"

namespace quendel {

namespace {

// Positions cross between the two types as raw bytes, which is valid only while the iterator is
// trivially copyable and exactly as large as a Ref.
static_assert(std::is_trivially_copyable_v<simdjson::dom::array::iterator>);
static_assert(sizeof(simdjson::dom::array::iterator) == sizeof(JsonNode::Ref));

// The parser keeps an array's length in 24 bits: this value means "this many or more".
constexpr std::size_t saturatedLength = 0xFFFFFF;

simdjson::dom::array arrayOf(JsonNode node)
{
    simdjson::dom::array array;
    if (jsondom::element(node).get_array().get(array) != simdjson::SUCCESS)
        return {};
    return array;
}

simdjson::dom::array::iterator iteratorAt(JsonNode::Ref position)
{
    simdjson::dom::array::iterator iterator;
    std::memcpy(static_cast<void *>(&iterator), &position, sizeof iterator);
    return iterator;
}

JsonNode::Ref positionOf(const simdjson::dom::array::iterator &iterator)
{
    JsonNode::Ref position;
    std::memcpy(&position, static_cast<const void *>(&iterator), sizeof position);
    return position;
}

} // namespace

JsonArray::JsonArray(const JsonValue &value)
    : m_node(value.node())
    , m_document(value.document())
    , m_path(value)
    , m_keyDecoding(value.keyDecoding())
{
    if (!value.isArray())
        value.fail(QStringLiteral("Expected an array but found ") + jsonTypeDescription(m_node));
    const simdjson::dom::array array = arrayOf(m_node);
    m_size = array.size();
    // Iteration stops when the index reaches m_size, so a saturated length would cut it short:
    // 20,000,000 elements would end after 16,777,215. Such arrays are counted one by one.
    if (m_size >= saturatedLength) {
        m_size = 0;
        for (auto iterator = array.begin(); iterator != array.end(); ++iterator)
            ++m_size;
    }
}

JsonValue JsonArray::elementAt(JsonNode element, std::size_t index) const
{
    return JsonValue(element, m_document, m_path.node(), std::string(), qint64(index), index, m_keyDecoding);
}

JsonValue JsonArray::at(std::size_t index) const
{
    // The index is not checked here, so callers must keep it below size().
    auto iterator = arrayOf(m_node).begin();
    for (std::size_t step = 0; step < index; ++step)
        ++iterator;
    return elementAt(jsondom::node(*iterator), index);
}

JsonArray::const_iterator JsonArray::begin() const
{
    return {this, positionOf(arrayOf(m_node).begin()), 0};
}

JsonValue JsonArray::const_iterator::operator*() const
{
    return m_array->elementAt(jsondom::node(*iteratorAt(m_position)), m_index);
}

JsonArray::const_iterator &JsonArray::const_iterator::operator++()
{
    // Stepping passes over a nested container whole: in [[1,2],3] one step leads from [1,2] to 3,
    // at index 1.
    auto iterator = iteratorAt(m_position);
    ++iterator;
    m_position = positionOf(iterator);
    ++m_index;
    return *this;
}

} // namespace quendel
