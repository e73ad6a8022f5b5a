#include "api/json/jsoncursor.h"

#include "api/json/jsondecodingerror.h"

#include <QScopeGuard>
#include <simdjson.h>

namespace quendel {

namespace ondemand = simdjson::ondemand;

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// As deep as the parser's own limit for the values it reads: deeper values are left to the document readers.
constexpr std::size_t jsonCursorDepthLimit = simdjson::DEFAULT_MAX_DEPTH;

bool hasUnderscore(std::string_view text)
{
    return text.find('_') != std::string_view::npos;
}

template <typename T>
T got(simdjson::simdjson_result<T> result)
{
    T value;
    if (std::move(result).get(value) != simdjson::SUCCESS)
        giveUpCursorReading();
    return value;
}

JsonNode::Kind kindOf(ondemand::json_type type)
{
    switch (type) {
    case ondemand::json_type::array:
        return JsonNode::Kind::Array;
    case ondemand::json_type::object:
        return JsonNode::Kind::Object;
    case ondemand::json_type::number:
        return JsonNode::Kind::Double;
    case ondemand::json_type::string:
        return JsonNode::Kind::String;
    case ondemand::json_type::boolean:
        return JsonNode::Kind::Bool;
    case ondemand::json_type::null:
        break;
    }
    return JsonNode::Kind::Null;
}

JsonScalar readNumber(ondemand::value &value)
{
    // Most numbers are integers within 64 bits; a failed reading leaves the value where it was.
    int64_t integer = 0;
    if (value.get_int64().get(integer) == simdjson::SUCCESS)
        return JsonScalar::ofInteger(integer);
    switch (got(value.get_number_type())) {
    case ondemand::number_type::signed_integer:
        return JsonScalar::ofInteger(got(value.get_int64()));
    case ondemand::number_type::unsigned_integer:
        return JsonScalar::ofUnsigned(got(value.get_uint64()));
    case ondemand::number_type::floating_point_number:
        break;
    }
    return JsonScalar::ofDouble(got(value.get_double()));
}

// Reads a scalar that nothing asked for: strings unescaped, numbers and literals checked.
void passOverScalar(ondemand::value &value, ondemand::json_type type)
{
    switch (type) {
    case ondemand::json_type::string:
        got(value.get_string());
        return;
    case ondemand::json_type::number:
        readNumber(value);
        return;
    case ondemand::json_type::boolean:
        got(value.get_bool());
        return;
    case ondemand::json_type::null:
        if (!got(value.is_null()))
            giveUpCursorReading();
        return;
    case ondemand::json_type::object:
    case ondemand::json_type::array:
        break;
    }
    giveUpCursorReading();
}

// Reads a value that nothing asked for, so that the reply is JSON throughout, as the document readers
// require. One open container per level, kept in a list: nesting never drives recursion. A value nested
// deeper than the parser's depth limit gives up, and the document readers judge the reply.
void passOver(ondemand::value &value)
{
    ondemand::json_type type = got(value.type());
    if (type != ondemand::json_type::object && type != ondemand::json_type::array) {
        passOverScalar(value, type);
        return;
    }
    struct Level {
        bool isObject = false;
        bool started = false;
        ondemand::object_iterator field;
        ondemand::object_iterator fieldsEnd;
        ondemand::array_iterator element;
        ondemand::array_iterator elementsEnd;
    };
    std::vector<Level> levels;
    ondemand::value current = value;
    for (;;) {
        if (type == ondemand::json_type::object) {
            if (levels.size() >= jsonCursorDepthLimit)
                giveUpCursorReading();
            ondemand::object object = got(current.get_object());
            levels.push_back({true, false, got(object.begin()), got(object.end()), {}, {}});
        } else if (type == ondemand::json_type::array) {
            if (levels.size() >= jsonCursorDepthLimit)
                giveUpCursorReading();
            ondemand::array array = got(current.get_array());
            levels.push_back({false, false, {}, {}, got(array.begin()), got(array.end())});
        } else {
            passOverScalar(current, type);
        }
        // On to the next value not read yet: the next member or element of the innermost open container.
        for (;;) {
            if (levels.empty())
                return;
            Level &level = levels.back();
            if (level.isObject) {
                if (level.started)
                    ++level.field;
                level.started = true;
                if (!(level.field != level.fieldsEnd)) {
                    levels.pop_back();
                    continue;
                }
                ondemand::field field = got(*level.field);
                got(field.unescaped_key());
                current = field.value();
            } else {
                if (level.started)
                    ++level.element;
                level.started = true;
                if (!(level.element != level.elementsEnd)) {
                    levels.pop_back();
                    continue;
                }
                current = got(*level.element);
            }
            break;
        }
        type = got(current.type());
    }
}

// JSON text of a key as a string literal.
void appendQuoted(QByteArray &json, std::string_view text)
{
    json += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            json += "\\u00";
            json += hex[(c >> 4) & 0xF];
            json += hex[c & 0xF];
        } else {
            json += c;
        }
    }
    json += '"';
}

// Whether the key whose text starts at `raw` (escapes kept, the closing quote after it) is `spelling`,
// which holds no escapes. Keys are short: a plain loop beats a library call.
bool rawKeyIs(const char *raw, std::string_view spelling)
{
    for (std::size_t index = 0; index < spelling.size(); ++index) {
        if (raw[index] != spelling[index])
            return false;
    }
    return raw[spelling.size()] == '"';
}

std::string_view trimmedJson(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

// The reply the cursor reads on this thread (one at a time), and where the bytes the parser reads (the
// reply's own or a padded copy of them) start and lie in it. Kept out of the values' state, which every
// member read copies.
struct ReplyUnderCursor {
    const QByteArray *reply = nullptr;
    const char *parsed = nullptr;
    qsizetype parsedOffset = 0;
};
thread_local ReplyUnderCursor replyUnderCursor;

// The value stays where the parser put it: copying what it has just written stalls on every member.
struct JsonCursorValue::State {
    ondemand::value &value;
    ondemand::document *document = nullptr;
    KeyDecoding keyDecoding = KeyDecoding::FromSnakeCase;
    std::string_view wireKey;
    bool read = false;
};

void giveUpCursorReading()
{
    throw JsonCursorGiveUp();
}

JsonFieldKeys::JsonFieldKeys(std::initializer_list<std::string_view> keys)
    : JsonFieldKeys(std::vector<std::string_view>(keys))
{
}

JsonFieldKeys::JsonFieldKeys(const std::vector<std::string_view> &keys)
{
    m_keys.reserve(keys.size());
    for (const std::string_view key : keys) {
        std::string snakeCase = convertToSnakeCase(key);
        if (snakeCase == key || !wireKeyMatches(snakeCase, key))
            snakeCase.clear();
        m_keys.push_back({key, !hasUnderscore(key) || wireKeyMatches(key, key), std::move(snakeCase), {}, {}});
    }
    // Views into the strings above, taken once the list no longer moves them.
    for (Key &key : m_keys) {
        key.exactSpellings = {key.text, {}};
        key.convertedSpellings = {key.snakeCase, key.filledBySameSpelling ? key.text : std::string_view()};
    }
}

bool JsonFieldKeys::fills(std::string_view wireKey, const Key &key, KeyDecoding keyDecoding) const
{
    if (wireKey == key.text)
        return keyDecoding == KeyDecoding::Exact || key.filledBySameSpelling;
    return keyDecoding == KeyDecoding::FromSnakeCase && hasUnderscore(wireKey) && wireKeyMatches(wireKey, key.text);
}

std::size_t JsonFieldKeys::indexFilledBy(std::string_view wireKey, KeyDecoding keyDecoding, std::size_t hint) const
{
    if (hint < m_keys.size() && fills(wireKey, m_keys[hint], keyDecoding))
        return hint;
    for (std::size_t index = 0; index < m_keys.size(); ++index) {
        if (index != hint && fills(wireKey, m_keys[index], keyDecoding))
            return index;
    }
    return m_keys.size();
}

KeyDecoding JsonCursorValue::keyDecoding() const
{
    return m_state.keyDecoding;
}

JsonNode::Kind JsonCursorValue::kind() const
{
    return kindOf(got(m_state.value.type()));
}

JsonScalar JsonCursorValue::scalar()
{
    ondemand::value &value = m_state.value;
    m_state.read = true;
    switch (got(value.type())) {
    case ondemand::json_type::string:
        return JsonScalar::ofString(got(value.get_string()));
    case ondemand::json_type::number:
        return readNumber(value);
    case ondemand::json_type::boolean:
        return JsonScalar::ofBool(got(value.get_bool()));
    case ondemand::json_type::null:
        if (!got(value.is_null()))
            giveUpCursorReading();
        return JsonScalar();
    case ondemand::json_type::array:
        passOver(value);
        return JsonScalar::ofContainer(JsonNode::Kind::Array);
    case ondemand::json_type::object:
        passOver(value);
        return JsonScalar::ofContainer(JsonNode::Kind::Object);
    }
    giveUpCursorReading();
}

std::string_view JsonCursorValue::requiredString()
{
    m_state.read = true;
    return got(m_state.value.get_string());
}

std::optional<QString> JsonCursorValue::optionalString()
{
    const JsonScalar value = scalar();
    if (value.kind() == JsonNode::Kind::Null)
        return std::nullopt;
    if (value.kind() != JsonNode::Kind::String)
        giveUpCursorReading();
    return qStringFromJsonText(value.string());
}

void JsonCursorValue::readMembersWith(const JsonFieldKeys &keys, MemberReader read, void *context)
{
    m_state.read = true;
    ondemand::object object = got(m_state.value.get_object());
    // A record has a few dozen keys at most: one bit each for those already filled.
    Q_ASSERT(keys.size() <= 64);
    std::uint64_t filled = 0;
    std::size_t hint = 0;
    for (auto member : object) {
        if (member.error() != simdjson::SUCCESS)
            giveUpCursorReading();
        ondemand::field &field = member.value_unsafe();
        State state{field.value(), m_state.document, m_state.keyDecoding, {}, false};
        // Records are sent in the order they are read and spelled as usual: the raw key is compared
        // with the spellings of the key expected next before anything is unescaped or converted.
        std::size_t index = keys.size();
        if (hint < keys.size()) {
            const char *rawKey = field.key().raw();
            for (const std::string_view &spelling : keys.usualSpellings(hint, m_state.keyDecoding)) {
                if (!spelling.empty() && rawKeyIs(rawKey, spelling)) {
                    state.wireKey = spelling;
                    index = hint;
                    break;
                }
            }
        }
        if (index == keys.size()) {
            state.wireKey = got(field.unescaped_key());
            index = keys.indexFilledBy(state.wireKey, m_state.keyDecoding, hint);
        }
        if (index < keys.size()) {
            const std::uint64_t bit = std::uint64_t(1) << index;
            if (filled & bit)
                giveUpCursorReading();
            filled |= bit;
            hint = index + 1;
            JsonCursorValue value(state);
            read(context, index, value);
        }
        if (!state.read)
            passOver(state.value);
    }
}

std::string_view JsonCursorValue::forEachElementWith(ElementReader read, void *context)
{
    m_state.read = true;
    const char *begin = m_state.value.raw_json_token().data();
    for (auto element : got(m_state.value.get_array())) {
        if (element.error() != simdjson::SUCCESS)
            giveUpCursorReading();
        State state{element.value_unsafe(), m_state.document, m_state.keyDecoding, {}, false};
        JsonCursorValue value(state);
        read(context, value);
        if (!state.read)
            passOver(state.value);
    }
    // The array's text runs to its closing bracket, before the next token the document stands at.
    const char *next = nullptr;
    if (m_state.document->current_location().get(next) != simdjson::SUCCESS)
        giveUpCursorReading();
    return trimmedJson(std::string_view(begin, std::size_t(next - begin)));
}

JsonText JsonCursorValue::replyText(std::string_view json) const
{
    const ReplyUnderCursor &under = replyUnderCursor;
    return JsonText::slice(*under.reply, std::string_view(under.reply->constData() + under.parsedOffset
                                                              + (json.data() - under.parsed),
                                                          json.size()));
}

void JsonCursorValue::keepIn(JsonKeptMembers &kept)
{
    m_state.read = true;
    ondemand::value &value = m_state.value;
    std::string_view json;
    switch (got(value.type())) {
    case ondemand::json_type::array:
        json = got(got(value.get_array()).raw_json());
        break;
    case ondemand::json_type::object:
        json = got(got(value.get_object()).raw_json());
        break;
    default:
        // Read as well, so that the parser moves past it and judges what follows.
        json = trimmedJson(value.raw_json_token());
        passOver(value);
        break;
    }
    kept.add(m_state.wireKey, json);
}

void JsonKeptMembers::add(std::string_view wireKey, std::string_view json)
{
    m_json += m_json.isEmpty() ? '{' : ',';
    appendQuoted(m_json, wireKey);
    m_json += ':';
    m_json.append(json.data(), qsizetype(json.size()));
}

JsonDocument JsonKeptMembers::parsed() const
{
    // The kept texts are JSON only as far as the cursor checked them: the document readers judge them.
    try {
        return JsonDocument::parse(m_json.isEmpty() ? QByteArrayLiteral("{}") : m_json + '}');
    } catch (const DecodingError &) {
        giveUpCursorReading();
    }
}

bool readWithCursor(const QByteArray &bytes, KeyDecoding keyDecoding, void (*read)(void *context, JsonCursorValue &root),
                    void *context)
{
    // One parser and one padded copy per thread keep their buffers between replies. A reading inside
    // another (a decoder decoding a nested text) leaves it to the document readers.
    thread_local ondemand::parser parser;
    thread_local std::string paddedCopy;
    thread_local bool reading = false;
    if (reading)
        return false;
    reading = true;
    const auto done = qScopeGuard([] {
        reading = false;
        replyUnderCursor = {};
    });

    std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    const qsizetype parsedOffset = text.data() - bytes.constData();
    // The parser reads a little past the end: a body with that much spare room is read in place.
    QByteArray body = bytes; // shares the bytes; asked only for their spare room
    std::size_t capacity = text.size() + std::size_t(body.data_ptr().freeSpaceAtEnd());
    if (capacity < text.size() + simdjson::SIMDJSON_PADDING) {
        paddedCopy.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        paddedCopy.assign(text);
        text = paddedCopy;
        capacity = paddedCopy.capacity();
    }

    try {
        ondemand::document document = got(parser.iterate(simdjson::padded_string_view(text.data(), text.size(), capacity)));
        ondemand::value rootValue = got(document.get_value());
        replyUnderCursor = {&bytes, text.data(), parsedOffset};
        JsonCursorValue::State state{rootValue, &document, keyDecoding, {}, false};
        JsonCursorValue root(state);
        read(context, root);
        if (!state.read)
            passOver(state.value);
        // Anything after the root value makes the bytes no JSON.
        const char *next = nullptr;
        return document.current_location().get(next) == simdjson::OUT_OF_BOUNDS;
    } catch (const JsonCursorGiveUp &) {
        return false;
    } catch (const DecodingError &) {
        return false;
    }
}

} // namespace quendel
