/*
 * Reads typed values out of a parsed node and reports failures with the place where they happened.
 * The required scalar readings build on the optional ones and turn an empty result into an error,
 * while objects and arrays leave the type check to their constructors. A value below the root
 * carries its parent link, key, index and ordinal; codingPath makes error text from them, rawJson
 * a list of ordinals, and pathNode a shared node for nested containers.
 */
#include "api/json/jsonvalue.h"

#include "api/json/jsonarray.h"
#include "api/json/jsonobject.h"


namespace quendel {

JsonValue::JsonValue(const JsonDocument &document, KeyDecoding keyDecoding)
    : m_node(document.root())
    , m_document(&document)
    , m_keyDecoding(keyDecoding)
{
}

JsonValue::JsonValue(JsonNode node, const JsonDocument *document, std::shared_ptr<const CodingPathNode> parent,
                     std::string key, qint64 index, std::size_t ordinal, KeyDecoding keyDecoding)
    : m_node(node)
    , m_document(document)
    , m_parent(std::move(parent))
    , m_key(std::move(key))
    , m_index(index)
    , m_ordinal(ordinal)
    , m_isRoot(false)
    , m_keyDecoding(keyDecoding)
{
}

QString JsonValue::codingPath() const
{
    if (m_isRoot)
        return {};
    // A node on the stack is enough, since codingPathText only follows the parent links and keeps
    // no pointer to it.
    const CodingPathNode node{m_parent, m_key, m_index, m_ordinal};
    return codingPathText(&node);
}

std::shared_ptr<const CodingPathNode> JsonValue::pathNode() const
{
    if (m_isRoot)
        return nullptr;
    return std::make_shared<const CodingPathNode>(CodingPathNode{m_parent, m_key, m_index, m_ordinal});
}

const std::shared_ptr<const CodingPathNode> &LazyCodingPath::node() const
{
    // The root's node is null, so a null m_node cannot stand for "not made yet" and a separate
    // flag is needed.
    if (!m_made) {
        m_node = m_place.pathNode();
        m_made = true;
    }
    return m_node;
}

std::string_view JsonValue::rawJson() const
{
    // The walk runs from this value up to the root, so the ordinals are gathered innermost first
    // and reversed for rawText. A value at ordinal 2 in a container at ordinal 5 below the root
    // gathers 2, 5 and passes 5, 2. The root passes an empty list.
    std::vector<std::size_t> ordinals;
    if (!m_isRoot) {
        ordinals.push_back(m_ordinal);
        for (const CodingPathNode *node = m_parent.get(); node; node = node->parent.get())
            ordinals.push_back(node->ordinal);
    }
    return m_document->rawText(std::vector<std::size_t>(ordinals.rbegin(), ordinals.rend()));
}

std::optional<QString> JsonValue::optionalString() const
{
    if (isNull())
        return std::nullopt;
    if (!isString())
        failTypeMismatch("a string");
    return qStringFromJsonText(m_node.string());
}

std::optional<qint64> JsonValue::optionalInt() const
{
    if (isNull())
        return std::nullopt;
    if (const auto integer = m_node.integerValue())
        return integer;
    // A number that gets this far has no exact qint64 value, such as 42.5, and gets its own
    // message; a string such as "42" is reported as a type mismatch.
    if (isNumber())
        fail(QStringLiteral("Expected an integer within the signed 64-bit range"));
    failTypeMismatch("an integer");
}

std::optional<double> JsonValue::optionalDouble() const
{
    if (isNull())
        return std::nullopt;
    if (!isNumber())
        failTypeMismatch("a number");
    return m_node.number();
}

std::optional<bool> JsonValue::optionalBool() const
{
    if (isNull())
        return std::nullopt;
    if (!isBool())
        failTypeMismatch("a boolean");
    return m_node.boolean();
}

std::optional<JsonObject> JsonValue::optionalObject() const
{
    if (isNull())
        return std::nullopt;
    // The JsonObject constructor throws for a value that is not an object, so no check is made
    // here.
    return JsonObject(*this);
}

std::optional<JsonArray> JsonValue::optionalArray() const
{
    if (isNull())
        return std::nullopt;
    return JsonArray(*this);
}

QString JsonValue::requiredString() const
{
    // A wrong type has already thrown inside optionalString, so an empty optional can only mean
    // null. An empty JSON string still counts as a value.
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
    // The condition tests whether a value is there, not what it is, so a JSON false is returned
    // and not taken for null.
    if (auto value = optionalBool())
        return *value;
    failNull("a boolean");
}

JsonObject JsonValue::requiredObject() const
{
    // Null needs no case of its own: the constructor rejects it like any other value that is not
    // an object.
    return JsonObject(*this);
}

JsonArray JsonValue::requiredArray() const
{
    return JsonArray(*this);
}

std::optional<QString> JsonValue::tolerantString() const
{
    if (!isString())
        return std::nullopt;
    return qStringFromJsonText(m_node.string());
}

std::optional<qint64> JsonValue::tolerantInt() const
{
    return m_node.integerValue();
}

std::optional<double> JsonValue::tolerantDouble() const
{
    if (!isNumber())
        return std::nullopt;
    return m_node.number();
}

std::optional<bool> JsonValue::tolerantBool() const
{
    if (!isBool())
        return std::nullopt;
    return m_node.boolean();
}

void JsonValue::fail(const QString &debugDescription) const
{
    throw JsonDecodingError(codingPath(), debugDescription);
}

void JsonValue::failTypeMismatch(const char *expected) const
{
    fail(QStringLiteral("Expected %1 but found %2").arg(QLatin1String(expected), jsonTypeDescription(m_node)));
}

void JsonValue::failNull(const char *expected) const
{
    fail(QStringLiteral("Expected %1 but found null").arg(QLatin1String(expected)));
}

QString jsonTypeDescription(JsonNode value)
{
    switch (value.kind()) {
    case JsonNode::Kind::Null:
        return QStringLiteral("null");
    case JsonNode::Kind::Bool:
        return QStringLiteral("a boolean");
    case JsonNode::Kind::Integer:
    case JsonNode::Kind::Unsigned:
    case JsonNode::Kind::Double:
        return QStringLiteral("a number");
    case JsonNode::Kind::String:
        return QStringLiteral("a string");
    case JsonNode::Kind::Array:
        return QStringLiteral("an array");
    case JsonNode::Kind::Object:
        return QStringLiteral("an object");
    }
    return QStringLiteral("an unsupported value");
}

QString qStringFromJsonText(std::string_view text)
{
    // `QString::fromUtf8` drops a leading byte-order mark, which in a JSON string is a character like any other.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (!text.starts_with(byteOrderMark)) [[likely]]
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    qsizetype marks = 0;
    // Removing a single mark would not do, because fromUtf8 would then drop the next one. Two
    // marks followed by "a" are 7 bytes: the loop counts 2 and leaves "a", and the result has 3
    // characters.
    while (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
        ++marks;
    }
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString codingPathText(const CodingPathNode *node)
{
    QString path;
    // Steps are met from the innermost outwards, so each is put in front of the path. A dot
    // follows a step unless the path so far is empty or starts with a bracket: "name" becomes
    // "[3].name" and then "items[3].name".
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
