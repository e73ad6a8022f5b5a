#pragma once

#include <QtGlobal>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quendel {

struct JsonMember;

/// One value of a parsed document, without its place in it. It wraps the parser's own element, kept
/// opaque so that only the wire layer compiles against the parser. Valid while its document lives.
class JsonNode {
public:
    enum class Kind { Null, Bool, Integer, Unsigned, Double, String, Array, Object };

    /// The parser's element as two words (document and position).
    struct Ref {
        const void *document = nullptr;
        std::size_t index = 0;
    };

    JsonNode() = default;
    explicit JsonNode(Ref ref) : m_ref(ref) {}
    Ref ref() const { return m_ref; }

    Kind kind() const;
    bool isNumber() const;

    /// The UTF-8 text of a string, escapes undone.
    std::string_view string() const;
    bool boolean() const;
    qint64 integer() const;
    quint64 unsignedInteger() const;
    /// Any number as a double.
    double number() const;

    /// The elements of an array, in order.
    std::vector<JsonNode> elements() const;
    /// The members of an object as sent: in order, a key sent twice listed twice.
    std::vector<JsonMember> members() const;

private:
    Ref m_ref;
};

/// One member of an object: its wire key, its value and its position among the object's members.
struct JsonMember {
    std::string_view key;
    JsonNode value;
    std::size_t ordinal = 0;
};

/// Members as a tree parser keeps them: sorted by wire key (bytewise), of a key sent twice the last.
std::vector<JsonMember> sortedDistinctMembers(std::vector<JsonMember> members);

} // namespace quendel
