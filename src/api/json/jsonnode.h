#pragma once

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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
    JsonNode(Ref ref, Kind kind) : m_ref(ref), m_kind(kind) {}
    Ref ref() const { return m_ref; }

    // Kept beside the element: decoders ask for it on every read, and it lies in the parser's
    // tape, out of this header's reach.
    Kind kind() const { return m_kind; }
    bool isNumber() const { return m_kind == Kind::Integer || m_kind == Kind::Unsigned || m_kind == Kind::Double; }

    /// The UTF-8 text of a string, escapes undone.
    std::string_view string() const;
    bool boolean() const;
    qint64 integer() const;
    quint64 unsignedInteger() const;
    /// Any number as a double.
    double number() const;
    /// A number with an integral value in the signed 64-bit range (42.0 counts, 42.5 does not).
    std::optional<qint64> integerValue() const;

    /// The elements of an array, in order.
    std::vector<JsonNode> elements() const;
    /// The members of an object as sent: in order, a key sent twice listed twice.
    std::vector<JsonMember> members() const;

    /// Calls `visit(key, value)` for the members of an object as sent, in order, without listing them
    /// first; stops at the first call that returns false. False when stopped or when this is no object.
    /// For decoders that read every member of many small objects in one pass.
    template <typename Visit>
    bool forEachMember(Visit &&visit) const
    {
        return visitMembers(
            [](void *context, std::string_view key, JsonNode value) {
                return (*static_cast<std::remove_reference_t<Visit> *>(context))(key, value);
            },
            &visit);
    }

private:
    using MemberVisitor = bool (*)(void *context, std::string_view key, JsonNode value);
    bool visitMembers(MemberVisitor visitor, void *context) const;

    Ref m_ref;
    Kind m_kind = Kind::Null;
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
