#pragma once

// Key lookups of `JsonObject`; included only by the wire layer's own sources.

#include "api/json/jsonnode.h"
#include "api/json/keyconversion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quendel {

/// Finds the member that fills a key string, for every read of every record.
///
/// A record reads most of an object's keys, and a list holds many objects with the same keys in the
/// same order. Matching every wire key against every key string read would cost members × reads per
/// object; instead the members of the object being read are listed once, and the result of each key
/// string is kept for the object's key sequence (its shape) and reused for every object of that shape.
/// The answers are those of matching every member, duplicate keys included. Kept per thread.
class MemberLookup {
public:
    /// The member of `object` (a node of the parse numbered `generation`) that fills `key`, or null.
    /// Valid until the next lookup on this thread.
    static const JsonMember *find(JsonNode object, std::uint64_t generation, std::string_view key,
                                  KeyDecoding keyDecoding);

private:
    struct Answer {
        std::string key;
        KeyDecoding keyDecoding;
        // The member's position, or -1 when no member fills the key.
        std::ptrdiff_t ordinal = -1;
    };
    // One key sequence with its answers, and the object of that sequence read last.
    struct Shape {
        std::string keys;
        std::vector<Answer> answers;
        std::size_t nextAnswer = 0;
        std::uint64_t generation = 0;
        std::size_t objectIndex = 0;
        std::vector<std::string_view> wireKeys;
        std::vector<JsonNode> values;
        std::uint64_t lastUse = 0;
    };

    Shape &shapeOf(JsonNode object, std::uint64_t generation);
    const JsonMember *answer(Shape &shape, std::string_view key, KeyDecoding keyDecoding);

    std::vector<Shape> m_shapes;
    std::size_t m_lastShape = 0;
    std::vector<std::string_view> m_scratchWireKeys;
    std::vector<JsonNode> m_scratchValues;
    std::uint64_t m_uses = 0;
    JsonMember m_found;
};

} // namespace quendel
