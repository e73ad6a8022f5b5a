#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonscalar.h"
#include "api/json/jsontext.h"
#include "api/json/keyconversion.h"

#include <QByteArray>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quendel {

// A forward reader for the large replies: one pass over the bytes, values built as they are met,
// members of no interest passed over (still checked to be JSON) without being built. It decides only the
// everyday replies. Whatever the document readers would judge differently or fail on (an error, a key
// filled twice, a number beyond 64 bits, invalid JSON …) makes the reading give up, and the reply is
// decoded again through `JsonDocument`, which gives the very results and errors of the other replies.

/// Thrown inside a cursor reading to hand the reply to the document readers; never leaves the wire layer.
struct JsonCursorGiveUp {};
[[noreturn]] void giveUpCursorReading();

/// The key strings one record reads with the cursor, in the order a reply usually sends them. Wire keys
/// fill them as they fill the keys of a `JsonObject` under the same key decoding.
class JsonFieldKeys {
public:
    JsonFieldKeys(std::initializer_list<std::string_view> keys);
    explicit JsonFieldKeys(const std::vector<std::string_view> &keys);

    std::size_t size() const { return m_keys.size(); }
    /// The index of the key that `wireKey` fills, or `size()`; `hint` is tried first.
    std::size_t indexFilledBy(std::string_view wireKey, KeyDecoding keyDecoding, std::size_t hint) const;
    /// The spellings of wire keys that fill the key at `index` as sent most often ("" where there is
    /// no second): compared with the bytes sent before any key is unescaped and converted.
    const std::array<std::string_view, 2> &usualSpellings(std::size_t index, KeyDecoding keyDecoding) const
    {
        const Key &key = m_keys[index];
        return keyDecoding == KeyDecoding::Exact ? key.exactSpellings : key.convertedSpellings;
    }

private:
    struct Key {
        std::string_view text;
        // Whether the wire key spelled exactly so fills it under snake_case conversion.
        bool filledBySameSpelling;
        // Its snake_case spelling when that fills it under conversion and differs from `text`, else "".
        std::string snakeCase;
        std::array<std::string_view, 2> exactSpellings;
        std::array<std::string_view, 2> convertedSpellings;
    };
    bool fills(std::string_view wireKey, const Key &key, KeyDecoding keyDecoding) const;

    std::vector<Key> m_keys;
};

class JsonKeptMembers;

/// The value under the cursor. Read it once, at once (later values are not read yet); a value not read
/// is passed over.
class JsonCursorValue {
public:
    struct State;
    explicit JsonCursorValue(State &state) : m_state(state) {}

    KeyDecoding keyDecoding() const;
    /// Its JSON type, without reading it.
    JsonNode::Kind kind() const;
    /// A scalar as it is; an array or object as its kind alone.
    JsonScalar scalar();
    /// A string's text; any other value gives up.
    std::string_view requiredString();
    /// A string, or nothing for null; any other value gives up.
    std::optional<QString> optionalString();

    /// The members of an object that fill `keys`, in the order sent: `read(index, value)` for each. A key
    /// filled twice, or a value that is no object, gives up.
    template <typename Read>
    void readMembers(const JsonFieldKeys &keys, Read &&read)
    {
        readMembersWith(keys, [](void *context, std::size_t index, JsonCursorValue &value) {
            (*static_cast<std::remove_reference_t<Read> *>(context))(index, value);
        }, &read);
    }

    /// `read(element)` for every element of an array; a value that is no array gives up.
    template <typename Read>
    void forEachElement(Read &&read)
    {
        forEachElementWith([](void *context, JsonCursorValue &element) {
            (*static_cast<std::remove_reference_t<Read> *>(context))(element);
        }, &read);
    }

    /// As `forEachElement`, and the array's JSON text exactly as the reply holds it, sharing the reply's bytes.
    template <typename Read>
    JsonText forEachElementWithText(Read &&read)
    {
        return replyText(forEachElementWith([](void *context, JsonCursorValue &element) {
            (*static_cast<std::remove_reference_t<Read> *>(context))(element);
        }, &read));
    }

    /// Keeps this member, its wire key and JSON text, for the document readers (see `JsonKeptMembers`).
    void keepIn(JsonKeptMembers &kept);

private:
    using MemberReader = void (*)(void *context, std::size_t index, JsonCursorValue &value);
    using ElementReader = void (*)(void *context, JsonCursorValue &element);
    void readMembersWith(const JsonFieldKeys &keys, MemberReader read, void *context);
    std::string_view forEachElementWith(ElementReader read, void *context);
    /// `json`, a part of the reply's text, as a slice of the reply's bytes.
    JsonText replyText(std::string_view json) const;

    State &m_state;
};

/// Members of an object that its cursor reading leaves to the document readers (records read rarely or
/// read through shared decoders), put together as one small object in the order sent.
class JsonKeptMembers {
public:
    explicit JsonKeptMembers(KeyDecoding keyDecoding) : m_keyDecoding(keyDecoding) {}

    void add(std::string_view wireKey, std::string_view json);
    /// `decode(object)` over the kept members; a decoding error gives up the cursor reading.
    template <typename Decode>
    auto decode(Decode &&decode) const -> decltype(decode(std::declval<const JsonObject &>()))
    {
        const JsonDocument document = parsed();
        try {
            return decode(JsonObject(JsonValue(document, m_keyDecoding)));
        } catch (const DecodingError &) {
            giveUpCursorReading();
        }
    }

private:
    JsonDocument parsed() const;

    KeyDecoding m_keyDecoding;
    QByteArray m_json;
};

/// Runs `read` on the root value of `bytes` under the cursor. False when the reading gave up or the bytes
/// are not wholly one JSON value: the caller then decodes them with the document readers.
bool readWithCursor(const QByteArray &bytes, KeyDecoding keyDecoding, void (*read)(void *context, JsonCursorValue &root),
                    void *context);

template <typename Read>
bool readWithCursor(const QByteArray &bytes, KeyDecoding keyDecoding, Read &&read)
{
    return readWithCursor(bytes, keyDecoding, [](void *context, JsonCursorValue &root) {
        (*static_cast<std::remove_reference_t<Read> *>(context))(root);
    }, &read);
}

} // namespace quendel
