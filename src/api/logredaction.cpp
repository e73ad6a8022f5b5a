/*
 * Hides sensitive values in JSON bodies before they are logged. A body is parsed, then walked once
 * to learn whether anything has to be hidden; only then is a redacted copy written, otherwise the
 * given bytes come back untouched. The walk and the copy decide with the same two tests, one for
 * member names and one for text values. Each test has a fast path over ASCII bytes and a Qt
 * version for other text, so the names and prefixes in both versions must be kept alike.
 */
#include "api/logredaction.h"

#include "api/json/jsonparser.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace quendel {

namespace {

// Holds the JSON quotes already, so it is appended to the copy as it is.
const std::string redactedText = "\"<redacted>\"";

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// `ending` must be lower-case ASCII, as only the letters of `text` are folded: "apiToken" has the
// tail "Token", which is compared as "token".
bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size())
        return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t index = 0; index < ending.size(); ++index) {
        char c = tail[index];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != ending[index])
            return false;
    }
    return true;
}

// Most keys and texts are ASCII: they are checked without building a QString.
bool isSensitiveWireKey(std::string_view key)
{
    // Qt also folds letters outside ASCII, such as the Kelvin sign to "k", which the byte loop
    // cannot do.
    if (!isAscii(key))
        return isSensitiveKey(QString::fromUtf8(key.data(), qsizetype(key.size())));
    // "authorization" has 13 letters, so with the size fixed the ending test compares the whole
    // name.
    if (key.size() == 13 && endsWithIgnoringAsciiCase(key, "authorization"))
        return true;
    for (std::string_view ending : {"token", "key", "secret", "password", "signature", "code", "verifier"}) {
        if (endsWithIgnoringAsciiCase(key, ending))
            return true;
    }
    return false;
}

bool isAddressText(std::string_view text)
{
    const std::string_view head = text.substr(0, 8);
    if (!isAscii(head))
        return isAddressValue(QString::fromUtf8(head.data(), qsizetype(head.size())));
    auto startsWith = [&](std::string_view prefix) {
        return head.size() >= prefix.size() && endsWithIgnoringAsciiCase(head.substr(0, prefix.size()), prefix);
    };
    return startsWith("http://") || startsWith("https://");
}

// Whether any member or element, duplicates included, has to be hidden. Walks with a stack of its own, so
// nesting depth costs heap, not the call stack.
bool needsRedaction(JsonNode root)
{
    std::vector<JsonNode> pending{root};
    while (!pending.empty()) {
        // Copied out before the pop, since the pushes below may reallocate the stack. The visiting
        // order does not matter for a yes or no.
        const JsonNode node = pending.back();
        pending.pop_back();
        switch (node.kind()) {
        case JsonNode::Kind::Object:
            for (const JsonMember &member : node.members()) {
                // The name alone decides: even a null under "token" makes a copy necessary.
                if (isSensitiveWireKey(member.key))
                    return true;
                pending.push_back(member.value);
            }
            break;
        case JsonNode::Kind::Array: {
            const std::vector<JsonNode> elements = node.elements();
            pending.insert(pending.end(), elements.begin(), elements.end());
            break;
        }
        case JsonNode::Kind::String:
            if (isAddressText(node.string()))
                return true;
            break;
        // Numbers, booleans and null can be hidden only through the name of a member above them.
        default:
            break;
        }
    }
    return false;
}

void appendQuoted(std::string &out, std::string_view text)
{
    // The same escapes as the request writers use.
    out += nlohmann::json(std::string(text)).dump();
}

// One open array or object of the redacted copy and how far it has been written.
struct OpenContainer {
    bool isObject = false;
    std::vector<JsonMember> members;
    std::vector<JsonNode> elements;
    // The child to write next; once it equals size(), only the closing bracket is left.
    std::size_t next = 0;

    std::size_t size() const { return isObject ? members.size() : elements.size(); }
};

// A scalar is written at once; a container is opened and pushed, its children follow from the loop.
void writeOrOpen(JsonNode node, std::string &out, std::vector<OpenContainer> &open)
{
    switch (node.kind()) {
    case JsonNode::Kind::Object:
        out += '{';
        open.push_back({true, sortedDistinctMembers(node.members()), {}, 0});
        break;
    case JsonNode::Kind::Array:
        out += '[';
        open.push_back({false, {}, node.elements(), 0});
        break;
    case JsonNode::Kind::String:
        if (isAddressText(node.string()))
            out += redactedText;
        else
            appendQuoted(out, node.string());
        break;
    case JsonNode::Kind::Integer:
        out += std::to_string(node.integer());
        break;
    case JsonNode::Kind::Unsigned:
        out += std::to_string(node.unsignedInteger());
        break;
    case JsonNode::Kind::Double:
        // This text reads back as the same double, where a fixed number of decimals would lose
        // small values.
        out += nlohmann::json(node.number()).dump();
        break;
    case JsonNode::Kind::Bool:
        out += node.boolean() ? "true" : "false";
        break;
    case JsonNode::Kind::Null:
        out += "null";
        break;
    }
}

// The document as compact JSON, members sorted by name (of a key sent twice the last), hidden values
// replaced; iterative for the same reason as `needsRedaction`.
QByteArray redactedCopy(JsonNode root)
{
    std::string out;
    std::vector<OpenContainer> open;
    // A scalar root is written here in full and leaves the stack empty, so the loop does not run.
    writeOrOpen(root, out, open);
    while (!open.empty()) {
        OpenContainer &container = open.back();
        if (container.next == container.size()) {
            out += container.isObject ? '}' : ']';
            open.pop_back();
            continue;
        }
        // Advanced before the child is written: opening a child pushes onto `open`, which may
        // reallocate and leave `container` dangling. With {"b":1,"a":{"token":"x"}} the result is
        // {"a":{"token":"<redacted>"},"b":1}.
        const std::size_t index = container.next++;
        if (index > 0)
            out += ',';
        if (!container.isObject) {
            writeOrOpen(container.elements[index], out, open);
            continue;
        }
        const JsonMember member = container.members[index];
        appendQuoted(out, member.key);
        out += ':';
        // The value is not visited, so a whole object or array under such a name becomes one
        // marker.
        if (isSensitiveWireKey(member.key))
            out += redactedText;
        else
            writeOrOpen(member.value, out, open);
    }
    return QByteArray::fromStdString(out);
}

} // namespace

bool isSensitiveKey(QStringView name)
{
    if (name.compare(u"authorization", Qt::CaseInsensitive) == 0)
        return true;
    for (QStringView ending : {u"token", u"key", u"secret", u"password", u"signature", u"code", u"verifier"}) {
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isAddressValue(QStringView value)
{
    return value.startsWith(u"http://", Qt::CaseInsensitive) || value.startsWith(u"https://", Qt::CaseInsensitive);
}

// `body` must be the text `document` was parsed from, because it is what gets returned when
// nothing is hidden.
QByteArray redactLoggedJson(const JsonDocument &document, const QByteArray &body)
{
    const JsonNode root = document.root();
    return needsRedaction(root) ? redactedCopy(root) : body;
}

QByteArray redactLoggedBody(const QByteArray &body)
{
    // Filled inside the try block but used after it, so that only a parsing failure leads to the
    // early return.
    std::optional<JsonDocument> document;
    try {
        document.emplace(parseJson(body));
    } catch (const DecodingError &) {
        return body;
    }
    return redactLoggedJson(*document, body);
}

} // namespace quendel
