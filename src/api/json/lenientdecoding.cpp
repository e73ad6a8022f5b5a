/*
 * Reads dates, integers, strings, booleans, decimals and URLs from JSON values that may arrive in
 * more than one form. The overloads of a reading reduce an object key, a JsonValue or a JsonScalar
 * to a pointer for one shared template, so each source follows the same rules. A null pointer
 * stands for an absent key and yields nothing. Text goes through small scanners that accept a
 * value only when the whole input has been consumed. ASCII dates and boolean words are read
 * without a QString where possible; other text takes a QString route for Unicode trimming and
 * lower-casing.
 */
#include "api/json/lenientdecoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quendel {

namespace {

constexpr double millisecondThreshold = 10000000000.0; // 10^10
// 2^63 is exact as a double, while the largest qint64 is not, so range checks use this value as an
// excluded upper bound.
constexpr double twoPow63 = 9223372036854775808.0;
constexpr double exponentFormAbove = 18014398509481984.0; // 2^54
constexpr double exponentFormBelow = 0.0001;

// 1700000000000 becomes 1700000000, while 1700000000 stays as it is. Exactly 10^10 still counts as
// seconds, and negative numbers are not scaled, however large their magnitude.
double secondsFromNumber(double number)
{
    return number > millisecondThreshold ? number / 1000.0 : number;
}

// The node that fills `key`, read without building a coding path: these readings never fail. Valid
// until the next lookup on this thread.
const JsonNode *lookUp(const JsonObject &object, std::string_view key)
{
    // Only the address of the member's value is handed on, so callers read it at once and do not
    // keep it across another lookup.
    const JsonMember *member = object.member(key);
    return member ? &member->value : nullptr;
}


bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// ASCII text without the white space that QString::trimmed() removes from it (tab, line feed, vertical
// tab, form feed, carriage return, space). Text with other characters is read as a QString instead, so
// that Unicode white space is trimmed the same way.
std::string_view trimmedAscii(std::string_view text)
{
    // The range from tab to carriage return covers the five control characters 0x09 to 0x0D in one
    // test.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// An optional sign and ASCII digits alone, within the signed 64-bit range; nothing trimmed.
std::optional<qint64> parseStrictInteger(std::string_view text)
{
    std::size_t digitsBegin = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        digitsBegin = 1;
    // This rejects both the empty text and a lone sign, which also makes reading text[0] below
    // valid.
    if (digitsBegin == text.size())
        return std::nullopt;
    // Checking each digit first rules out a second sign: in "+-5" the plus is skipped below, and
    // from_chars would otherwise accept "-5".
    for (std::size_t index = digitsBegin; index < text.size(); ++index) {
        if (!isDigit(text[index]))
            return std::nullopt;
    }
    // from_chars takes a minus sign but not a plus sign.
    const char *begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char *end = text.data() + text.size();
    qint64 value = 0;
    const auto [pointer, error] = std::from_chars(begin, end, value);
    // Digits beyond the 64-bit range are reported through `error`: "9223372036854775808" gives
    // nothing, while "-9223372036854775808" is still accepted.
    if (error != std::errc() || pointer != end)
        return std::nullopt;
    return value;
}

// Fixed-width decimal digits at `position`, advancing it.
std::optional<int> readDigits(std::string_view text, std::size_t &position, std::size_t count)
{
    if (position + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const char c = text[position + index];
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // The position moves only after all digits have been read, so a failed call leaves it where it
    // was.
    position += count;
    return value;
}

// Leaves `position` alone on a mismatch, so callers can test one alternative after another at the
// same place, as with 'Z' or a sign, and a space or 'T'.
bool readChar(std::string_view text, std::size_t &position, char expected)
{
    if (position >= text.size() || text[position] != expected)
        return false;
    ++position;
    return true;
}

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table directly; readDate checks that before
// calling.
int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[std::size_t(month - 1)];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    year -= month <= 2 ? 1 : 0;
    // Integer division cuts toward zero, so negative years are shifted by 399 to round down: year
    // -1 belongs to era -1, not 0.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // Days since 1 March; the integer formula reproduces the uneven month lengths. 1 January gives
    // (153 * 10 + 2) / 5 + 0 = 306.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years or 146097 days. For 1970-01-01 the year is 1969, era 4 and year of era
    // 369, so dayOfEra is 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Reads exactly "yyyy-MM-dd" and leaves `position` after it, so the caller decides what may
// follow. `parts` is written only on success, but `position` may have moved on failure.
bool readDate(std::string_view text, std::size_t &position, DateParts &parts)
{
    const auto year = readDigits(text, position, 4);
    if (!year || !readChar(text, position, '-'))
        return false;
    const auto month = readDigits(text, position, 2);
    if (!month || !readChar(text, position, '-'))
        return false;
    const auto day = readDigits(text, position, 2);
    // The order of the tests matters: the month is known to be in range before daysInMonth uses
    // it. "2023-02-29" fails here because that month has 28 days.
    if (!day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
        return false;
    parts.year = *year;
    parts.month = *month;
    parts.day = *day;
    return true;
}

// Reads exactly "HH:mm:ss". Hour 24 and second 60 are refused, so neither an end-of-day midnight
// nor a leap second is accepted.
bool readTime(std::string_view text, std::size_t &position, DateParts &parts)
{
    const auto hour = readDigits(text, position, 2);
    if (!hour || !readChar(text, position, ':'))
        return false;
    const auto minute = readDigits(text, position, 2);
    if (!minute || !readChar(text, position, ':'))
        return false;
    const auto second = readDigits(text, position, 2);
    if (!second || *hour > 23 || *minute > 59 || *second > 59)
        return false;
    parts.hour = *hour;
    parts.minute = *minute;
    parts.second = *second;
    return true;
}

double secondsSince1970(const DateParts &parts)
{
    // The day count is a qint64, so the product with 86400 is computed in 64 bits and converted to
    // double only once the sum is complete.
    return double(daysFromCivil(parts.year, parts.month, parts.day) * 86400 + parts.hour * 3600
                  + parts.minute * 60 + parts.second);
}

// RFC 3339: date "T" time, optional fractional seconds, then "Z" or "+hh:mm" / "-hh:mm".
std::optional<double> parseInternetDateTime(std::string_view text)
{
    std::size_t position = 0;
    DateParts parts;
    if (!readDate(text, position, parts) || !readChar(text, position, 'T') || !readTime(text, position, parts))
        return std::nullopt;

    double fraction = 0;
    if (readChar(text, position, '.')) {
        const std::size_t begin = position;
        while (position < text.size() && isDigit(text[position]))
            ++position;
        // A point must be followed by at least one digit, so "12:00:00.Z" is refused.
        if (position == begin)
            return std::nullopt;
        // The digits are parsed as a decimal of their own, so "25" becomes "0.25" and their number
        // is not limited to milliseconds.
        std::string digits = "0.";
        digits.append(text.substr(begin, position - begin));
        std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    }

    int offsetSeconds = 0;
    // A zone is required: without 'Z' or a signed offset the text is left to parseFixedPattern.
    if (!readChar(text, position, 'Z')) {
        if (position >= text.size() || (text[position] != '+' && text[position] != '-'))
            return std::nullopt;
        const int sign = text[position] == '-' ? -1 : 1;
        ++position;
        const auto hours = readDigits(text, position, 2);
        if (!hours || !readChar(text, position, ':'))
            return std::nullopt;
        const auto minutes = readDigits(text, position, 2);
        if (!minutes || *hours > 23 || *minutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (*hours * 3600 + *minutes * 60);
    }
    if (position != text.size())
        return std::nullopt;
    // The offset is subtracted because local time runs ahead of UTC when it is positive:
    // "2024-01-01T02:00:00+02:00" gives 1704067200, midnight UTC. The fraction is added for dates
    // before 1970 too, as it moves time forward.
    return secondsSince1970(parts) - offsetSeconds + fraction;
}

// "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss" and "yyyy-MM-dd", all in UTC.
std::optional<double> parseFixedPattern(std::string_view text)
{
    std::size_t position = 0;
    DateParts parts;
    if (!readDate(text, position, parts))
        return std::nullopt;
    // A date alone means midnight UTC.
    if (position == text.size())
        return secondsSince1970(parts);
    if (!readChar(text, position, ' ') && !readChar(text, position, 'T'))
        return std::nullopt;
    // Nothing may follow the seconds, so a fraction without a zone, as in "2024-01-01T00:00:00.5",
    // fails here as well.
    if (!readTime(text, position, parts) || position != text.size())
        return std::nullopt;
    return secondsSince1970(parts);
}

// A date text without white space around it.
std::optional<double> parseTrimmedDate(std::string_view text)
{
    // Trying the number first cannot swallow a date, since parseFiniteDecimal needs the whole text
    // and stops at the first inner '-'. A text of digits alone is therefore a number: "20240101"
    // means that many seconds, not a day.
    if (const auto number = parseFiniteDecimal(text))
        return secondsFromNumber(*number);
    if (const auto instant = parseInternetDateTime(text))
        return instant;
    return parseFixedPattern(text);
}

// `Node` is JsonNode or JsonScalar. The exact integer is tried first because a double cannot hold
// each integer above 2^53. Otherwise 12.9 gives 12 and -12.9 gives -12, but the text "12.9" gives
// nothing.
template <typename Node>
std::optional<qint64> lenientInt(const Node *value)
{
    if (!value)
        return std::nullopt;
    if (value->isNumber()) {
        if (const auto integer = value->integerValue())
            return integer;
        const double number = value->number();
        // Converting a double outside the qint64 range is undefined behaviour, so this test must
        // precede the cast. -2^63 itself fits and is allowed; 2^63 does not.
        if (!std::isfinite(number) || number < -twoPow63 || number >= twoPow63)
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    if (value->kind() == JsonNode::Kind::String)
        return parseStrictInteger(value->string());
    return std::nullopt;
}

// Numbers and numeric texts follow the same millisecond rule, as parseTrimmedDate also calls
// secondsFromNumber.
template <typename Node>
std::optional<double> lenientDate(const Node *value)
{
    if (!value)
        return std::nullopt;
    if (value->isNumber())
        return secondsFromNumber(value->number());
    if (value->kind() == JsonNode::Kind::String)
        return parseLenientDateString(value->string());
    return std::nullopt;
}

// A number's text: integral values within range as integers, others in the shortest form.
template <typename Node>
QString numberText(const Node &value)
{
    if (const auto integer = value.integerValue())
        return QString::number(*integer);
    return shortestDecimalText(value.number());
}

// A string is returned as sent, with its white space; readers that need it trimmed, such as
// decodeLenientURL, do that themselves.
template <typename Node>
std::optional<QString> lenientString(const Node *value)
{
    if (!value)
        return std::nullopt;
    if (value->kind() == JsonNode::Kind::String)
        return qStringFromJsonText(value->string());
    if (value->isNumber())
        return numberText(*value);
    return std::nullopt;
}

// The value of a trimmed, lower-cased ASCII word among `lenientTrueWords` and `lenientFalseWords`,
// compared as bytes.
std::optional<bool> defaultWordValue(std::string_view word)
{
    // These arrays must hold the same words as lenientTrueWords() and lenientFalseWords(): ASCII
    // text is checked here, while non-ASCII text is checked against those lists, and the two
    // routes must agree.
    static constexpr std::array<std::string_view, 4> trueWords{"1", "true", "yes", "on"};
    static constexpr std::array<std::string_view, 4> falseWords{"0", "false", "no", "off"};
    if (std::find(trueWords.begin(), trueWords.end(), word) != trueWords.end())
        return true;
    if (std::find(falseWords.begin(), falseWords.end(), word) != falseWords.end())
        return false;
    return std::nullopt;
}

// Null word lists stand for `lenientTrueWords` and `lenientFalseWords`.
template <typename Node>
std::optional<bool> lenientBool(const Node *value, const QStringList *trueWords, const QStringList *falseWords)
{
    if (!value)
        return std::nullopt;
    // The number 2 is true, but the text "2" is in neither default list and gives nothing.
    if (value->kind() == JsonNode::Kind::Bool)
        return value->boolean();
    if (value->isNumber())
        return value->number() != 0.0;
    if (value->kind() != JsonNode::Kind::String)
        return std::nullopt;
    const std::string_view text = value->string();
    // Generic over the word's type so that both the Latin-1 view and the QString can be compared.
    // True words are checked first, so a word present in both lists reads as true. The text is
    // already lower-cased, so words in the lists must be lower-case to match.
    const auto wordValue = [&](const auto &word) -> std::optional<bool> {
        const auto isOneOf = [&](const QStringList &words) {
            return std::any_of(words.begin(), words.end(), [&](const QString &candidate) { return candidate == word; });
        };
        if (isOneOf(trueWords ? *trueWords : lenientTrueWords()))
            return true;
        if (isOneOf(falseWords ? *falseWords : lenientFalseWords()))
            return false;
        return std::nullopt;
    };
    if (isAscii(text)) {
        // Compared in place: no QString is made for the usual short ASCII word.
        std::string lower(trimmedAscii(text));
        for (char &c : lower)
            c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (!trueWords && !falseWords)
            return defaultWordValue(lower);
        // The view points into `lower`, which outlives the call.
        return wordValue(QLatin1StringView(lower.data(), qsizetype(lower.size())));
    }
    return wordValue(qStringFromJsonText(text).trimmed().toLower());
}

template <typename Node>
std::optional<QString> stringOrNumber(const Node *value)
{
    if (!value)
        return std::nullopt;
    if (value->kind() == JsonNode::Kind::String)
        return qStringFromJsonText(value->string());
    if (value->isNumber())
        return numberText(*value);
    return std::nullopt;
}

// Unlike stringOrNumber, this cuts fractions off: 12.7 gives "12". A number outside the 64-bit
// range gives nothing instead of exponent text.
template <typename Node>
std::optional<QString> stringOrIntegerText(const Node *value)
{
    if (!value)
        return std::nullopt;
    if (value->kind() == JsonNode::Kind::String)
        return qStringFromJsonText(value->string());
    if (const auto integer = value->isNumber() ? lenientInt(value) : std::nullopt)
        return QString::number(*integer);
    return std::nullopt;
}

const QString expectedStringOrNumber = QStringLiteral("Expected String or numeric value");

} // namespace

std::optional<double> decodeLenientDate(const JsonObject &object, std::string_view key)
{
    return lenientDate(lookUp(object, key));
}

std::optional<double> decodeLenientDate(const JsonValue &value)
{
    // The node is kept in a local variable because the shared template takes a pointer, which must
    // stay valid during the call.
    const JsonNode node = value.node();
    return lenientDate(&node);
}

std::optional<double> decodeLenientDate(const JsonScalar &value)
{
    return lenientDate(&value);
}

std::optional<double> parseLenientDateString(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Calls the parser directly instead of the string_view overload, which hands non-ASCII text
    // back to this one and would recurse without end.
    return parseTrimmedDate(trimmed.toStdString());
}

std::optional<double> parseLenientDateString(std::string_view text)
{
    // Reply dates are ASCII: they are read in place, without a QString made and converted back.
    if (!isAscii(text))
        return parseLenientDateString(qStringFromJsonText(text));
    const std::string_view trimmed = trimmedAscii(text);
    if (trimmed.empty())
        return std::nullopt;
    return parseTrimmedDate(trimmed);
}

std::optional<qint64> decodeLenientInt(const JsonObject &object, std::string_view key)
{
    return lenientInt(lookUp(object, key));
}

std::optional<qint64> decodeLenientInt(const JsonValue &value)
{
    const JsonNode node = value.node();
    return lenientInt(&node);
}

std::optional<qint64> decodeLenientInt(const JsonScalar &value)
{
    return lenientInt(&value);
}

std::optional<QString> decodeLenientString(const JsonObject &object, std::string_view key)
{
    return lenientString(lookUp(object, key));
}

std::optional<QString> decodeLenientString(const JsonValue &value)
{
    const JsonNode node = value.node();
    return lenientString(&node);
}

std::optional<QString> decodeLenientString(const JsonScalar &value)
{
    return lenientString(&value);
}

std::optional<QString> decodeStringOrIntegerText(const JsonObject &object, std::string_view key)
{
    return stringOrIntegerText(lookUp(object, key));
}

std::optional<QString> decodeStringOrIntegerText(const JsonScalar &value)
{
    return stringOrIntegerText(&value);
}

// Built on first use and kept for the rest of the program, so the reference may be held. A word
// changed here must also change in defaultWordValue.
const QStringList &lenientTrueWords()
{
    static const QStringList words{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("yes"),
                                   QStringLiteral("on")};
    return words;
}

const QStringList &lenientFalseWords()
{
    static const QStringList words{QStringLiteral("0"), QStringLiteral("false"), QStringLiteral("no"),
                                   QStringLiteral("off")};
    return words;
}

std::optional<bool> decodeLenientBool(const JsonObject &object, std::string_view key)
{
    return lenientBool(lookUp(object, key), nullptr, nullptr);
}

std::optional<bool> decodeLenientBool(const JsonObject &object, std::string_view key,
                                      const QStringList &trueWords, const QStringList &falseWords)
{
    return lenientBool(lookUp(object, key), &trueWords, &falseWords);
}

std::optional<bool> decodeLenientBool(const JsonValue &value)
{
    const JsonNode node = value.node();
    return lenientBool(&node, nullptr, nullptr);
}

std::optional<bool> decodeLenientBool(const JsonScalar &value)
{
    return lenientBool(&value, nullptr, nullptr);
}

std::optional<QString> stringOrNumberText(const JsonScalar &value)
{
    return stringOrNumber(&value);
}

QString decodeStringOrNumber(const JsonObject &object, std::string_view key)
{
    if (auto text = stringOrNumber(lookUp(object, key)))
        return *text;
    // `fail` must not come back, since no value is returned after it.
    object.fail(key, expectedStringOrNumber);
}

QString decodeStringOrNumber(const JsonValue &value)
{
    const JsonNode node = value.node();
    if (auto text = stringOrNumber(&node))
        return *text;
    value.fail(expectedStringOrNumber);
}

// The order of the list is the order of preference: nothing, "  ", " a ", "b" gives "a".
std::optional<QString> firstNonEmptyTrimmedText(const QList<std::optional<QString>> &candidates)
{
    for (const auto &candidate : candidates) {
        if (!candidate)
            continue;
        QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

std::optional<QUrl> decodeLenientURL(const JsonObject &object, std::string_view key)
{
    // Numbers pass through as text too, so 42 becomes the relative reference "42".
    const auto text = decodeLenientString(object, key);
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode makes malformed text invalid instead of having QUrl repair it, which the test
    // below relies on.
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Neither trims nor applies the millisecond rule, so " 1.5" gives nothing and large numbers keep
// their value.
std::optional<double> decodeLenientDouble(const JsonObject &object, std::string_view key)
{
    const JsonNode *value = lookUp(object, key);
    if (!value)
        return std::nullopt;
    if (value->isNumber())
        return value->number();
    if (value->kind() == JsonNode::Kind::String)
        return parseFiniteDecimal(value->string());
    return std::nullopt;
}

std::optional<double> parseFiniteDecimal(std::string_view text)
{
    // Only sign, digits, one point and an exponent: strtod would also take "nan", "inf" and hex.
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        ++position;
    const std::size_t mantissaBegin = position;
    // Counts digits on both sides of the point together, so ".5" and "5." are accepted while "."
    // and a lone sign are not.
    std::size_t digits = 0;
    while (position < text.size() && isDigit(text[position])) {
        ++position;
        ++digits;
    }
    if (position < text.size() && text[position] == '.') {
        ++position;
        while (position < text.size() && isDigit(text[position])) {
            ++position;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        if (position < text.size() && (text[position] == '+' || text[position] == '-'))
            ++position;
        const std::size_t exponentBegin = position;
        while (position < text.size() && isDigit(text[position]))
            ++position;
        // An 'e' needs digits after it: "1e" and "1e+" give nothing instead of being read as 1.
        if (position == exponentBegin)
            return std::nullopt;
    }
    if (position != text.size())
        return std::nullopt;

    double value = 0;
    // Parsing starts after the sign because from_chars refuses a plus; a minus is put back in the
    // return.
    const char *begin = text.data() + mantissaBegin;
    const char *end = text.data() + text.size();
    const auto [pointer, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // A text of valid form can still be too large: "1e400" reports an error here.
    if (error != std::errc() || pointer != end || !std::isfinite(value))
        return std::nullopt;
    return text[0] == '-' ? -value : value;
}

std::optional<double> parseFiniteDecimal(const QString &text)
{
    // The bytes are held in a named string because the view passed on does not own them.
    const std::string utf8 = text.toStdString();
    return parseFiniteDecimal(std::string_view(utf8));
}

QString shortestDecimalText(double value)
{
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    // Keeps the text within the buffer as well: 1e300 in fixed form would need 301 digits. Zero is
    // excluded from the small magnitudes so that it is written "0", and the limits themselves,
    // 0.0001 and 2^54, stay in fixed form.
    const bool exponentForm = magnitude != 0.0 && (magnitude < exponentFormBelow || magnitude > exponentFormAbove);
    // Without a precision argument, to_chars writes the fewest digits that read back as the same
    // double, whatever the locale.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      exponentForm ? std::chars_format::scientific : std::chars_format::fixed);
    // to_chars adds no terminator, so the length comes from the end pointer.
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace quendel
