/*
 * Converts field names between the snake_case spelling of the wire and camelCase key strings, and
 * tests whether a wire key names a given key string. Reading a wire key first sets its outer
 * underscores aside, then recases the pieces between them. ASCII keys are handled byte by byte,
 * while a wire key with other characters goes through the QString overload for Unicode case rules.
 * For ASCII keys, conversion and matching share the same helpers, so both must keep using them to
 * agree on what a key becomes.
 */
#include "api/json/keyconversion.h"

#include "api/json/jsonvalue.h"

#include <QStringList>

namespace quendel {

namespace {

bool isAscii(std::string_view text)
{
    for (char c : text) {
        // Plain char may be signed, so without the cast a byte such as 0xC3 could be negative and
        // pass as ASCII.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool isAsciiUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isAsciiLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// The wire key without its leading and trailing underscores.
struct KeyCore {
    std::size_t begin;
    std::size_t end;
};

// A key made of underscores alone gives an empty core at its end, because the second loop stops at
// `begin`: "__" gives {2, 2}.
KeyCore coreOf(std::string_view key)
{
    std::size_t begin = 0;
    while (begin < key.size() && key[begin] == '_')
        ++begin;
    std::size_t end = key.size();
    while (end > begin && key[end - 1] == '_')
        --end;
    return {begin, end};
}

// Feeds `sink` the converted characters of an ASCII middle holding underscores: the first piece
// lower-cased, each later piece capitalised. Stops early when `sink` returns false.
template <typename Sink>
bool forEachConvertedChar(std::string_view middle, Sink &&sink)
{
    bool firstPiece = true;
    bool pieceStart = true;
    for (char c : middle) {
        if (c == '_') {
            // An underscore closes a piece only if characters came before it, so the second one in
            // "a__b" changes nothing and the result is "aB".
            if (!pieceStart)
                firstPiece = false;
            pieceStart = true;
            continue;
        }
        if (!sink((pieceStart && !firstPiece) ? asciiUpper(c) : asciiLower(c)))
            return false;
        pieceStart = false;
    }
    return true;
}

} // namespace

QString convertFromSnakeCase(const QString &wireKey)
{
    qsizetype begin = 0;
    while (begin < wireKey.size() && wireKey.at(begin) == u'_')
        ++begin;
    qsizetype end = wireKey.size();
    while (end > begin && wireKey.at(end - 1) == u'_')
        --end;
    const QStringList pieces = wireKey.mid(begin, end - begin).split(u'_', Qt::SkipEmptyParts);
    // A key with one piece keeps its capitals: "createdAt" is returned as it is instead of
    // becoming "createdat".
    if (pieces.size() <= 1)
        return wireKey;

    QString result = wireKey.left(begin) + pieces.first().toLower();
    for (qsizetype index = 1; index < pieces.size(); ++index) {
        const QString &piece = pieces.at(index);
        result += piece.left(1).toUpper() + piece.mid(1).toLower();
    }
    return result + wireKey.mid(end);
}

std::string convertFromSnakeCase(std::string_view wireKey)
{
    if (!isAscii(wireKey))
        return convertFromSnakeCase(qStringFromJsonText(wireKey)).toStdString();

    const KeyCore core = coreOf(wireKey);
    const std::string_view middle = wireKey.substr(core.begin, core.end - core.begin);
    // The core neither starts nor ends with an underscore, so one found here proves that there are
    // at least two pieces.
    if (middle.find('_') == std::string_view::npos)
        return std::string(wireKey);

    std::string result(wireKey.substr(0, core.begin));
    forEachConvertedChar(middle, [&](char c) {
        result += c;
        return true;
    });
    result += wireKey.substr(core.end);
    return result;
}

QString convertToSnakeCase(const QString &keyString)
{
    // In UTF-8 the bytes of non-ASCII characters are 0x80 or above, so the byte-wise case tests
    // leave them alone.
    return QString::fromStdString(convertToSnakeCase(std::string_view(keyString.toStdString())));
}

std::string convertToSnakeCase(std::string_view keyString)
{
    // Key strings are our own ASCII names; other characters pass through unchanged.
    std::string result;
    result.reserve(keyString.size() + 4);
    for (std::size_t index = 0; index < keyString.size(); ++index) {
        const char c = keyString[index];
        // In "URLValue" the V follows a capital but precedes a lower-case letter, so it opens a
        // word and the result is "url_value". The first character gets no underscore, and an
        // underscore already present is not doubled.
        if (isAsciiUpper(c) && index > 0) {
            const bool previousUpper = isAsciiUpper(keyString[index - 1]);
            const bool nextLower = index + 1 < keyString.size() && isAsciiLower(keyString[index + 1]);
            // A new word starts at an upper-case letter, unless it continues an upper-case run; the
            // run's last letter starts the next word when a lower-case letter follows it.
            if ((!previousUpper || nextLower) && keyString[index - 1] != '_')
                result += '_';
        }
        result += asciiLower(c);
    }
    return result;
}

bool wireKeyMatches(std::string_view wireKey, std::string_view keyString)
{
    if (!isAscii(wireKey))
        return convertFromSnakeCase(wireKey) == keyString;

    const KeyCore core = coreOf(wireKey);
    const std::string_view middle = wireKey.substr(core.begin, core.end - core.begin);
    if (middle.find('_') == std::string_view::npos)
        return wireKey == keyString;

    // The converted key keeps the underscores around the middle unchanged.
    const std::size_t trailing = wireKey.size() - core.end;
    // The length test must come first: it keeps the two underscore runs from overlapping in
    // `keyString` and the subtraction below from wrapping around.
    if (keyString.size() < core.begin + trailing
        || keyString.substr(0, core.begin) != wireKey.substr(0, core.begin)
        || keyString.substr(keyString.size() - trailing) != wireKey.substr(core.end))
        return false;

    const std::string_view expected = keyString.substr(core.begin, keyString.size() - core.begin - trailing);
    std::size_t position = 0;
    const bool prefixMatches = forEachConvertedChar(middle, [&](char c) {
        if (position >= expected.size() || expected[position] != c)
            return false;
        ++position;
        return true;
    });
    // Both sides must run out together; without the position test, "a_b" would match "aBc".
    return prefixMatches && position == expected.size();
}

} // namespace quendel
