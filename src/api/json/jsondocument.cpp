#include "api/json/jsondocument.h"

#include "api/json/jsondecodingerror.h"
#include "api/json/jsondom.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The end of the number token that starts at `position`: a sign, digits, a fraction and an exponent, each
// taken as far as it goes (the parser judges whether the token is well formed).
struct NumberToken {
    std::size_t digitsBegin;
    std::size_t digitsEnd;
    std::size_t end;
    bool negative;
    bool isInteger;
};

NumberToken numberTokenAt(std::string_view text, std::size_t position)
{
    const auto skipDigits = [&](std::size_t from) {
        while (from < text.size() && isDigit(text[from]))
            ++from;
        return from;
    };
    NumberToken token{};
    token.negative = text[position] == '-';
    token.digitsBegin = token.negative ? position + 1 : position;
    token.digitsEnd = skipDigits(token.digitsBegin);
    std::size_t end = token.digitsEnd;
    token.isInteger = true;
    if (end < text.size() && text[end] == '.') {
        token.isInteger = false;
        end = skipDigits(end + 1);
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        token.isInteger = false;
        ++end;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        end = skipDigits(end);
    }
    token.end = end;
    return token;
}

// The text with every integer beyond 64 bits, which the parser refuses, written as a decimal (a tree
// parser reads such numbers as doubles); nothing when there is none. Only whole integer tokens change:
// the digits of a fraction or an exponent are part of their number. Strings are copied as they are.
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
            const NumberToken token = numberTokenAt(text, position);
            position = token.end;
            result.append(text.data() + begin, qsizetype(position - begin));
            if (token.isInteger
                && isBeyond64Bits(text.substr(token.digitsBegin, token.digitsEnd - token.digitsBegin), token.negative)) {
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
        skipContainer();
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
    // Past the container that the cursor stands on. Only quotes, backslashes and brackets matter, so
    // where the processor allows, sixteen bytes at a time are compared and sixty-four are looked at as
    // bit masks: in a block without backslashes, the quotes alone tell which brackets stand inside
    // strings, and only the others are walked.
    void skipContainer()
    {
        const char *data = m_text.data();
        const std::size_t size = m_text.size();
        ContainerScan scan;
        std::size_t position = m_position;
#if defined(__SSE2__)
        for (; position + 64 <= size; position += 64) {
            const BlockMasks block(data + position);
            if (block.backslashes != 0 || scan.escapes(position)) {
                for (std::uint64_t hits = block.quotes | block.backslashes | block.brackets; hits != 0;
                     hits &= hits - 1) {
                    const std::size_t at = position + std::size_t(std::countr_zero(hits));
                    if (scan.step(data[at], at)) {
                        m_position = at + 1;
                        return;
                    }
                }
                continue;
            }
            const std::uint64_t inStrings = prefixXor(block.quotes) ^ (scan.inString() ? ~std::uint64_t(0) : 0);
            for (std::uint64_t brackets = block.brackets & ~inStrings; brackets != 0; brackets &= brackets - 1) {
                const std::size_t at = position + std::size_t(std::countr_zero(brackets));
                if (scan.bracket(data[at])) {
                    m_position = at + 1;
                    return;
                }
            }
            if (std::popcount(block.quotes) % 2 == 1)
                scan.setInString(!scan.inString());
        }
#endif
        for (; position < size; ++position) {
            if (scan.step(data[position], position)) {
                m_position = position + 1;
                return;
            }
        }
        m_position = size;
    }

#if defined(__SSE2__)
    // Where quotes, backslashes and brackets stand in sixty-four bytes, one bit per byte.
    struct BlockMasks {
        explicit BlockMasks(const char *data)
        {
            const __m128i quote = _mm_set1_epi8('"');
            const __m128i backslash = _mm_set1_epi8('\\');
            // "[" and "{", "]" and "}" differ only in the bit 0x20.
            const __m128i caseBit = _mm_set1_epi8(0x20);
            const __m128i open = _mm_set1_epi8('{');
            const __m128i close = _mm_set1_epi8('}');
            for (int part = 0; part < 4; ++part) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * part));
                const __m128i folded = _mm_or_si128(bytes, caseBit);
                const auto bits = [&](__m128i equal) {
                    return std::uint64_t(unsigned(_mm_movemask_epi8(equal))) << (16 * part);
                };
                quotes |= bits(_mm_cmpeq_epi8(bytes, quote));
                backslashes |= bits(_mm_cmpeq_epi8(bytes, backslash));
                brackets |= bits(_mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
            }
        }
        std::uint64_t quotes = 0;
        std::uint64_t backslashes = 0;
        std::uint64_t brackets = 0;
    };

    // Bit i set when an odd number of the bits 0 … i of `bits` are set.
    static std::uint64_t prefixXor(std::uint64_t bits)
    {
        for (int shift = 1; shift < 64; shift *= 2)
            bits ^= bits << shift;
        return bits;
    }
#endif

    // The state of a walk through a container, character by character (others than quotes, backslashes
    // and brackets may be left out).
    class ContainerScan {
    public:
        // True when `c`, at `position`, closes the container.
        bool step(char c, std::size_t position)
        {
            if (position == m_escaped)
                return false;
            if (m_inString) {
                if (c == '\\')
                    m_escaped = position + 1;
                else if (c == '"')
                    m_inString = false;
                return false;
            }
            if (c == '"')
                m_inString = true;
            else if (c == '[' || c == '{')
                ++m_depth;
            else if (c == ']' || c == '}')
                return --m_depth == 0;
            return false;
        }

        bool inString() const { return m_inString; }
        void setInString(bool inString) { m_inString = inString; }
        // Whether the character at `position` is escaped by a backslash before it.
        bool escapes(std::size_t position) const { return m_escaped == position; }

        // A bracket outside strings: true when it closes the container.
        bool bracket(char c)
        {
            if (c == '[' || c == '{') {
                ++m_depth;
                return false;
            }
            return --m_depth == 0;
        }

    private:
        std::size_t m_depth = 0;
        std::size_t m_escaped = std::size_t(-1);
        bool m_inString = false;
    };

    std::string_view m_text;
    std::size_t m_position = 0;
};

} // namespace

struct JsonDocument::Parsed {
    simdjson::dom::document document;
    QByteArray source;
    std::string_view text;
    std::uint64_t generation = 0;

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

namespace {

// Documents kept for the next replies. A document's tape and strings take several bytes per byte of
// the reply; fresh buffers of that size cost a page fault per page on every parse.
class SpareDocuments {
public:
    std::unique_ptr<JsonDocument::Parsed> take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return std::make_unique<JsonDocument::Parsed>();
        auto parsed = std::move(m_spare.back());
        m_spare.pop_back();
        return parsed;
    }

    void give(std::unique_ptr<JsonDocument::Parsed> parsed)
    {
        parsed->source = QByteArray();
        parsed->text = {};
        if (parsed->document.capacity() > largestKept)
            return;
        const std::lock_guard lock(m_mutex);
        if (m_spare.size() < countKept)
            m_spare.push_back(std::move(parsed));
    }

private:
    static constexpr std::size_t countKept = 2;
    static constexpr std::size_t largestKept = 64 * 1024 * 1024;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<JsonDocument::Parsed>> m_spare;
};

SpareDocuments &spareDocuments()
{
    // Never destroyed: documents may be handed back while the program exits.
    static auto *documents = new SpareDocuments;
    return *documents;
}

} // namespace

JsonDocument::JsonDocument(std::unique_ptr<Parsed> parsed) : m_parsed(std::move(parsed)) {}
JsonDocument::JsonDocument(JsonDocument &&) noexcept = default;
JsonDocument &JsonDocument::operator=(JsonDocument &&other) noexcept
{
    if (this != &other) {
        if (m_parsed)
            spareDocuments().give(std::move(m_parsed));
        m_parsed = std::move(other.m_parsed);
    }
    return *this;
}

JsonDocument::~JsonDocument()
{
    if (m_parsed)
        spareDocuments().give(std::move(m_parsed));
}

JsonDocument JsonDocument::parse(const QByteArray &bytes)
{
    // One parser per thread keeps its buffers between replies; each document owns what it parsed.
    thread_local simdjson::dom::parser parser;

    auto parsed = spareDocuments().take();
    simdjson::error_code error = parsed->parse(parser, bytes);
    if (error) {
        // Refused numbers are the one thing a tree parser would have read; anything else fails again.
        if (const auto widened = withHugeIntegersAsDecimals(parsed->text))
            error = parsed->parse(parser, *widened);
    }
    if (error) {
        spareDocuments().give(std::move(parsed));
        throw JsonDecodingError(QString(), QStringLiteral("The given data was not valid JSON."));
    }
    static std::atomic<std::uint64_t> lastGeneration{0};
    parsed->generation = ++lastGeneration;
    return JsonDocument(std::move(parsed));
}

JsonNode JsonDocument::root() const
{
    return jsondom::node(m_parsed->document.root());
}

std::uint64_t JsonDocument::generation() const
{
    return m_parsed->generation;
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
