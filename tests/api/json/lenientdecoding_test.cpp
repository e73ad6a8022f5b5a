/*
 * Runs the lenient readers over tables of JSON values and compares what they return. expectReads
 * wraps a value in an object under "v", parses it and hands the object to the reader under test. A
 * value that cannot be read gives nullopt instead of an error; decodeStringOrNumber is the
 * exception and throws. The last test feeds array elements to the same readers without a key.
 */
#include "api/json/json.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendel;

namespace {

// Each case is the JSON text of the value under the key "v" ("" leaves the key out) and the result.
template <typename T>
struct Case {
    const char *value;
    std::optional<T> expected;
};

JsonDocument objectWith(const char *value)
{
    // The value is pasted in as it is, so 42 becomes {"v": 42} and a string case must bring its
    // own quotes.
    const QByteArray text = *value ? QByteArray(R"({"v": )") + value + '}' : QByteArray("{}");
    return parseJson(text);
}

// T has to be named in the call, since a braced list of cases gives the compiler nothing to deduce
// it from.
template <typename T, typename Read>
void expectReads(const std::vector<Case<T>> &cases, Read &&read)
{
    for (const auto &testCase : cases) {
        const JsonDocument json = objectWith(testCase.value);
        const JsonObject object(JsonValue{json});
        EXPECT_EQ(read(object), testCase.expected) << "value: " << testCase.value;
    }
}

constexpr double may1st0930 = 1714555800; // 2024-05-01T09:30:00Z

// A number above 1e10 counts as milliseconds: 10000000000 stays as seconds, while 10000000001 is
// divided by 1000 and gives 10000000.001. Digits in a string follow the same rule after trimming.
TEST(LenientDecoding, Dates)
{
    // A time without an offset is taken as UTC, and an offset is subtracted, so 11:30+02:00 and
    // 07:00-02:30 both mean 09:30. The offset needs its colon. Dates the calendar lacks, such as
    // 30 February, give nothing, and so do nan, inf and 0x10, which a general number parser might
    // take.
    expectReads<double>(
        {
            {"1.7e9", 1.7e9},
            {"1.7e12", 1.7e9},
            {"1700000000000", 1.7e9},
            {"10000000000", 1e10},
            {"10000000001", 1e7 + 0.001},
            {R"(" 1700000000000 ")", 1.7e9},
            {R"("")", std::nullopt},
            {R"("  ")", std::nullopt},
            {R"("2024-05-01T09:30:00.250Z")", may1st0930 + 0.25},
            {R"("2024-05-01T09:30:00Z")", may1st0930},
            {R"("2024-05-01T11:30:00+02:00")", may1st0930},
            {R"("2024-05-01T07:00:00-02:30")", may1st0930},
            {R"("2024-05-01 09:30:00")", may1st0930},
            {R"("2024-05-01T09:30:00")", may1st0930},
            {R"("2024-05-01")", 1714521600},
            // Trimmed like a QString: ASCII and Unicode white space, but not other control characters.
            {R"("\u000b2024-05-01\f")", 1714521600},
            {R"("\u00a02024-05-01T09:30:00Z\u2003")", may1st0930},
            {R"("\u001f2024-05-01")", std::nullopt},
            {R"("2024-05-01\u00e9")", std::nullopt},
            {R"("01/05/2024")", std::nullopt},
            {R"("2024-02-30")", std::nullopt},
            {R"("2024-05-01T25:00:00Z")", std::nullopt},
            {R"("2024-05-01T09:30:00+0200")", std::nullopt},
            {R"("nan")", std::nullopt},
            {R"("inf")", std::nullopt},
            {R"("1e999")", std::nullopt},
            {R"("0x10")", std::nullopt},
            {"true", std::nullopt},
            {"[]", std::nullopt},
            {"{}", std::nullopt},
            {"null", std::nullopt},
            {"", std::nullopt},
        },
        [](const JsonObject &object) { return decodeLenientDate(object, "v"); });
}

TEST(LenientDecoding, DateStringsBeforeTheEpochAndInLeapYears)
{
    // Times before 1970 are negative, here by one second.
    EXPECT_EQ(parseLenientDateString(QStringLiteral("1969-12-31T23:59:59Z")), -1.0);
    // 2000 is divisible by 400, so it has a 29 February although it is a century year.
    EXPECT_EQ(parseLenientDateString(QStringLiteral("2000-02-29")), 951782400.0);
    EXPECT_EQ(parseLenientDateString(QStringLiteral("\n 2024-05-01T09:30:00Z\t")), may1st0930);
}

// A JSON number is cut toward zero, so -42.9 gives -42. A string is stricter: an optional sign and
// decimal digits, with no spaces, point or exponent, and 042 is 42, not octal. Values beyond the
// qint64 range give nothing rather than wrapping; the string cases test both limits and one above
// the upper.
TEST(LenientDecoding, Integers)
{
    expectReads<qint64>(
        {
            {"42", 42},
            {"42.9", 42},
            {"-42.9", -42},
            {R"("42")", 42},
            {R"("+42")", 42},
            {R"("042")", 42},
            {R"("-7")", -7},
            {R"(" 42")", std::nullopt},
            {R"("42.0")", std::nullopt},
            {R"("4e1")", std::nullopt},
            {R"("-")", std::nullopt},
            {R"("+-4")", std::nullopt},
            {R"("")", std::nullopt},
            {R"("abc")", std::nullopt},
            {R"("9223372036854775807")", std::numeric_limits<qint64>::max()},
            {R"("-9223372036854775808")", std::numeric_limits<qint64>::min()},
            {R"("9223372036854775808")", std::nullopt},
            {"1e19", std::nullopt},
            {"-1e19", std::nullopt},
            {"9223372036854775808", std::nullopt},
            {"true", std::nullopt},
            {"null", std::nullopt},
            {"", std::nullopt},
        },
        [](const JsonObject &object) { return decodeLenientInt(object, "v"); });
}

// A whole number loses its point, so 12.0 gives 12, and 0.00001 takes an exponent, 1e-05. Strings
// come back untrimmed. An empty string is still a value: QString() in the table equals any empty
// text but not nullopt.
TEST(LenientDecoding, Strings)
{
    expectReads<QString>(
        {
            {"42", QStringLiteral("42")},
            {"-7", QStringLiteral("-7")},
            {"2.5", QStringLiteral("2.5")},
            {"12.0", QStringLiteral("12")},
            {"0.00001", QStringLiteral("1e-05")},
            {"1e20", QStringLiteral("1e+20")},
            {R"("")", QString()},
            {R"(" keep ")", QStringLiteral(" keep ")},
            {"false", std::nullopt},
            {"null", std::nullopt},
            {"", std::nullopt},
        },
        [](const JsonObject &object) { return decodeLenientString(object, "v"); });
}

// A JSON number is true unless it is zero and is not cut first, so 0.5 is true. Text is trimmed
// and matched against set words whatever their case, which is why the number 2 is true but the
// string "2" gives nothing.
TEST(LenientDecoding, Flags)
{
    expectReads<bool>(
        {
            {"true", true},
            {"false", false},
            {"1", true},
            {"2", true},
            {"-1", true},
            {"0.5", true},
            {"2.5", true},
            {"0", false},
            {"0.0", false},
            {"-0.0", false},
            {R"(" YES\n")", true},
            {R"("On")", true},
            {R"("\u000bTRUE\f")", true},
            {R"("\u00a0Yes\u00a0")", true},
            {R"("\u001fyes")", std::nullopt},
            {R"("y\u00e9s")", std::nullopt},
            {R"("off")", false},
            {R"("Off")", false},
            {R"("0")", false},
            {R"("2")", std::nullopt},
            {R"("maybe")", std::nullopt},
            {R"("")", std::nullopt},
            {"[]", std::nullopt},
            {"{}", std::nullopt},
            {"null", std::nullopt},
            {"", std::nullopt},
        },
        [](const JsonObject &object) { return decodeLenientBool(object, "v"); });
}

TEST(LenientDecoding, StringOrNumber)
{
    expectReads<QString>(
        {
            {R"("abc")", QStringLiteral("abc")},
            {R"(" padded ")", QStringLiteral(" padded ")},
            {"17", QStringLiteral("17")},
            {"42.0", QStringLiteral("42")},
            {"17.5", QStringLiteral("17.5")},
        },
        [](const JsonObject &object) { return decodeStringOrNumber(object, "v"); });

    for (const char *value : {"true", "null", "[]", "{}", ""}) {
        // The object under test sits inside "record", so the expected path record.v shows that the
        // error keeps the outer key. The empty case gives {"record": {}}, a missing key.
        const JsonDocument json = parseJson(QByteArray(R"({"record": )") + '{' + (*value ? QByteArray(R"("v": )") + value : "")
                                    + "}}");
        const JsonObject record = JsonObject(JsonValue{json}).requiredObject("record");
        try {
            decodeStringOrNumber(record, "v");
            ADD_FAILURE() << "decoded: " << value;
        } catch (const JsonDecodingError &error) {
            EXPECT_EQ(error.debugDescription(), QStringLiteral("Expected String or numeric value")) << value;
            EXPECT_EQ(error.codingPath(), QStringLiteral("record.v")) << value;
        }
    }
}

// Text must be a finite decimal number from first character to last: -.5 passes, but a leading
// space, a percent sign, hex, the names of infinity and an overflow such as 1e999 give nothing.
TEST(LenientDecoding, Doubles)
{
    expectReads<double>(
        {
            {R"("42.5")", 42.5},
            {R"("-.5")", -0.5},
            {R"("1E3")", 1000.0},
            {R"(" 42.5")", std::nullopt},
            {R"("42.5%")", std::nullopt},
            {R"("nan")", std::nullopt},
            {R"("-inf")", std::nullopt},
            {R"("infinity")", std::nullopt},
            {R"("1e999")", std::nullopt},
            {R"("0x10")", std::nullopt},
            {R"(".")", std::nullopt},
            {R"("1e")", std::nullopt},
            {"42", 42.0},
            {"true", std::nullopt},
        },
        [](const JsonObject &object) { return decodeLenientDouble(object, "v"); });
}

// Outer white space is trimmed, but an inner space voids the address. A number is read as its
// text, so 42 gives a relative address.
TEST(LenientDecoding, Urls)
{
    expectReads<QUrl>(
        {
            {R"("  https://example.org/a b  ")", std::nullopt},
            {R"(" https://example.org/a ")", QUrl(QStringLiteral("https://example.org/a"))},
            {R"("   ")", std::nullopt},
            {"42", QUrl(QStringLiteral("42"))},
            {"false", std::nullopt},
        },
        [](const JsonObject &object) { return decodeLenientURL(object, "v"); });
}

// Order decides: missing entries and blank text are passed over, and the first text left is
// returned trimmed.
TEST(LenientDecoding, FirstNonEmptyTrimmedText)
{
    EXPECT_EQ(firstNonEmptyTrimmedText({std::nullopt, QStringLiteral("  "), QStringLiteral(" word ")}),
              QStringLiteral("word"));
    EXPECT_EQ(firstNonEmptyTrimmedText({std::nullopt, QStringLiteral("\n")}), std::nullopt);
    EXPECT_EQ(firstNonEmptyTrimmedText({}), std::nullopt);
}

TEST(LenientDecoding, ArrayElementsReadLikeFields)
{
    // The elements meet the same rules as fields: "042" is decimal and 1.7e12 is milliseconds.
    const JsonDocument json = parseJson(R"([" YES ", "042", 1.7e12, 9])");
    const JsonArray array = JsonValue(json).requiredArray();
    EXPECT_EQ(decodeLenientBool(array.at(0)), true);
    EXPECT_EQ(decodeLenientInt(array.at(1)), 42);
    EXPECT_EQ(decodeLenientDate(array.at(2)), 1.7e9);
    EXPECT_EQ(decodeStringOrNumber(array.at(3)), QStringLiteral("9"));
    EXPECT_EQ(decodeLenientString(array.at(3)), QStringLiteral("9"));
}

} // namespace
