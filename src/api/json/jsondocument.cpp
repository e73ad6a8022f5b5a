#include "api/json/jsondocument.h"

#include "api/json/jsondecodingerror.h"
#include "api/json/jsondom.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace quendel {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether an integer's digits lie beyond 64 bits: above 2^64 - 1, or below -2^63 when negative.
bool isBeyond64Bits(std::string_view digits, bool negative)
{
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    return digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
}

// The text with every integer beyond 64 bits, which the parser refuses, written as a decimal (a tree
// parser reads such numbers as doubles); nothing when there is none. Strings are copied as they are.
std::optional<QByteArray> withHugeIntegersAsDecimals(std::string_view text)
{
    QByteArray result;
    result.reserve(qsizetype(text.size()) + 16);
    bool changed = false;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t begin = position;
        const char c = text[position];
        if (c == '"') {
            ++position;
            while (position < text.size() && text[position] != '"')
                position += text[position] == '\\' ? 2 : 1;
            position = std::min(position + 1, text.size());
        } else if (c == '-' || isDigit(c)) {
            const bool negative = c == '-';
            const std::size_t digitsBegin = negative ? position + 1 : position;
            position = digitsBegin;
            while (position < text.size() && isDigit(text[position]))
                ++position;
            const bool isInteger = position == text.size()
                                   || (text[position] != '.' && text[position] != 'e' && text[position] != 'E');
            result.append(text.data() + begin, qsizetype(position - begin));
            if (isInteger && isBeyond64Bits(text.substr(digitsBegin, position - digitsBegin), negative)) {
                result.append(".0");
                changed = true;
            }
            continue;
        } else {
            ++position;
        }
        result.append(text.data() + begin, qsizetype(position - begin));
    }
    if (!changed)
        return std::nullopt;
    return result;
}

// A walk over text that the parser has already accepted: it only has to find where values end.
class ValidTextCursor {
public:
    explicit ValidTextCursor(std::string_view text) : m_text(text) {}

    std::size_t position() const { return m_position; }

    void skipWhitespace()
    {
        while (m_position < m_text.size() && isWhitespace(m_text[m_position]))
            ++m_position;
    }

    // Past the "," or ":" that the cursor stands on, and the whitespace after it.
    void skipSeparator()
    {
        skipWhitespace();
        ++m_position;
        skipWhitespace();
    }

    void skipString()
    {
        ++m_position; // the opening quote
        for (;;) {
            const void *quote = std::memchr(m_text.data() + m_position, '"', m_text.size() - m_position);
            const std::size_t at = static_cast<const char *>(quote) - m_text.data();
            std::size_t backslashes = 0;
            while (at - backslashes > m_position && m_text[at - backslashes - 1] == '\\')
                ++backslashes;
            m_position = at + 1;
            if (backslashes % 2 == 0)
                return;
        }
    }

    void skipValue()
    {
        const char first = m_text[m_position];
        if (first == '"') {
            skipString();
            return;
        }
        if (first != '[' && first != '{') {
            while (m_position < m_text.size() && !isWhitespace(m_text[m_position])
                   && m_text[m_position] != ',' && m_text[m_position] != ']' && m_text[m_position] != '}')
                ++m_position;
            return;
        }
        std::size_t depth = 0;
        while (m_position < m_text.size()) {
            const char c = m_text[m_position];
            if (c == '"') {
                skipString();
                continue;
            }
            ++m_position;
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (--depth == 0)
                    return;
            }
        }
    }

    // From a container's opening bracket to the start of its child at `ordinal`.
    void enterChild(std::size_t ordinal)
    {
        const bool isObject = m_text[m_position] == '{';
        ++m_position;
        skipWhitespace();
        for (std::size_t index = 0;; ++index) {
            if (isObject) {
                skipString();
                skipSeparator();
            }
            if (index == ordinal)
                return;
            skipValue();
            skipSeparator();
        }
    }

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

struct JsonDocument::Parsed {
    simdjson::dom::document document;
    QByteArray source;
    std::string_view text;

    simdjson::error_code parse(simdjson::dom::parser &parser, const QByteArray &bytes)
    {
        source = bytes;
        text = std::string_view(source.constData(), std::size_t(source.size()));
        if (text.starts_with(byteOrderMark))
            text.remove_prefix(byteOrderMark.size());
        // The parser reads a little past the end: a body with that much spare capacity is read in place.
        const bool padded = source.data_ptr().freeSpaceAtEnd() >= qsizetype(simdjson::SIMDJSON_PADDING);
        simdjson::error_code error = parser.parse_into_document(document, text.data(), text.size(), !padded).error();
        if (error == simdjson::DEPTH_ERROR) {
            // Deeper than everyday replies: a parser of its own, with room for the deepest nesting the
            // length allows.
            simdjson::dom::parser deepParser;
            error = deepParser.allocate(text.size(), text.size() / 2 + 2);
            if (!error)
                error = deepParser.parse_into_document(document, text.data(), text.size(), !padded).error();
        }
        return error;
    }
};

JsonDocument::JsonDocument(std::unique_ptr<Parsed> parsed) : m_parsed(std::move(parsed)) {}
JsonDocument::JsonDocument(JsonDocument &&) noexcept = default;
JsonDocument &JsonDocument::operator=(JsonDocument &&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonDocument JsonDocument::parse(const QByteArray &bytes)
{
    // One parser per thread keeps its buffers between replies; each document owns what it parsed.
    thread_local simdjson::dom::parser parser;

    auto parsed = std::make_unique<Parsed>();
    simdjson::error_code error = parsed->parse(parser, bytes);
    if (error) {
        // Refused numbers are the one thing a tree parser would have read; anything else fails again.
        if (const auto widened = withHugeIntegersAsDecimals(parsed->text))
            error = parsed->parse(parser, *widened);
    }
    if (error)
        throw JsonDecodingError(QString(), QStringLiteral("The given data was not valid JSON."));
    return JsonDocument(std::move(parsed));
}

JsonNode JsonDocument::root() const
{
    return jsondom::node(m_parsed->document.root());
}

std::string_view JsonDocument::rawText(const std::vector<std::size_t> &ordinals) const
{
    ValidTextCursor cursor(m_parsed->text);
    cursor.skipWhitespace();
    for (const std::size_t ordinal : ordinals)
        cursor.enterChild(ordinal);
    const std::size_t begin = cursor.position();
    cursor.skipValue();
    return m_parsed->text.substr(begin, cursor.position() - begin);
}

} // namespace quendel
