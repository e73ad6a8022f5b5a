// Replies a broken or hostile service might send, each with what the wire layer makes of it: the value it
// reads, key by key and with every reading kind, or the decoding error. The expectations were recorded
// from the earlier tree-based parser, so a change of parser that reads any of them differently shows here.

#include "api/json/json.h"

#include "smallstack.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quendel;

namespace {

QString quoted(const QString &text)
{
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
            result += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result + u'"';
}

template <typename T>
QString shown(const std::optional<T> &value)
{
    // A dash marks a reading that gave no value. It cannot be confused with a string, which is
    // shown in quotes.
    if (!value)
        return QStringLiteral("-");
    // The branches are chosen at compile time, since QString::number would not compile for a
    // QString. Doubles get 17 significant digits, enough to tell any two of them apart, which is
    // why 0.1 appears as 0.10000000000000001.
    if constexpr (std::is_same_v<T, QString>)
        return quoted(*value);
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<T, double>)
        return QString::number(*value, 'g', 17);
    else
        return QString::number(*value);
}

// A scalar with what each reading makes of it.
QString describeScalar(const JsonValue &value)
{
    if (value.isNull())
        return QStringLiteral("null");
    if (value.isBool())
        return shown(value.tolerantBool());
    if (value.isString())
        return quoted(*value.tolerantString());
    // What is left is a number. It is shown through all five readings, because they can disagree:
    // 0.1 has no integer but does have a double, a string, a truth value and a date.
    return QStringLiteral("num(int=%1 double=%2 string=%3 bool=%4 date=%5)")
        .arg(shown(value.tolerantInt()), shown(value.tolerantDouble()), shown(decodeLenientString(value)),
             shown(decodeLenientBool(value)), shown(decodeLenientDate(value)));
}

// The value as text, containers to `depth` levels (members as `entries()` gives them), then "…".
QString describe(const JsonValue &value, int depth)
{
    // The recursion is bounded by the depth given, not by the input, so a body with thousands of
    // levels can be described without deep calls.
    if (value.isArray()) {
        const JsonArray array(value);
        // At the limit an array still shows its size, as in "[…1]", while an object shows only
        // "{…}".
        if (depth == 0)
            return QStringLiteral("[…%1]").arg(array.size());
        QStringList elements;
        for (const JsonValue element : array)
            elements.append(describe(element, depth - 1));
        return u'[' + elements.join(u',') + u']';
    }
    if (value.isObject()) {
        const JsonObject object(value);
        if (depth == 0)
            return QStringLiteral("{…}");
        QStringList members;
        // Members are written in the order entries() returns them, so the text also pins that
        // order and which of two duplicate keys survived.
        for (const auto &[key, member] : object.entries())
            members.append(quoted(key) + u':' + describe(member, depth - 1));
        return u'{' + members.join(u',') + u'}';
    }
    return describeScalar(value);
}

QString outcome(const QByteArray &body)
{
    // Turns success and failure alike into text, so that one table can hold both. Only decoding
    // errors are caught; another exception would fail the test.
    try {
        const auto document = parseJson(body);
        // Four levels are written out and the fifth is abbreviated, so 45000 nested arrays read
        // "[[[[[…1]]]]]".
        return describe(JsonValue(document), 4);
    } catch (const JsonDecodingError &error) {
        return QStringLiteral("error: ") + error.detail();
    }
}

// Builds deep input without recursion: "[" with depth 2, nothing inside and "]" gives "[[]]".
QByteArray nested(const QByteArray &open, int depth, const QByteArray &inner, const QByteArray &close)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

// Runs each body through outcome and compares the text. The rows cover scalars, numeric limits,
// duplicate keys, broken encodings, malformed syntax and deep nesting.
TEST(HostileInput, ReadsTheSameAsTheTreeParser)
{
    // Some numeric rows look odd but follow a pattern. A whole value such as 42.0 or 4e1 still has
    // an integer, and 0.1 has none. 9223372036854775808 is one too large for an integer, but
    // -9223372036854775809 rounds as a double to the lowest 64-bit value and reads as that. Dates
    // above 10000000000 are divided by 1000: 10000000000 stays, while 10000000001 becomes
    // 10000000.001. 1e400 overflows and fails the whole body, whereas 1e-400 becomes 0.
    const struct {
        QByteArray body;
        QString expected;
    } cases[] = {
        // Top-level scalars.
        {"42", QStringLiteral(R"x(num(int=42 double=42 string="42" bool=true date=42))x")},
        {" \"x\" ", QStringLiteral(R"x("x")x")},
        {"null", QStringLiteral(R"x(null)x")},
        {"true", QStringLiteral(R"x(true)x")},
        {"-0", QStringLiteral(R"x(num(int=0 double=0 string="0" bool=false date=0))x")},
        {"-0.0", QStringLiteral(R"x(num(int=0 double=0 string="0" bool=false date=0))x")},
        {"1e400", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"-1e400", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"1e-400", QStringLiteral(R"x(num(int=0 double=0 string="0" bool=false date=0))x")},
        // Numbers at and past the 64-bit limits.
        {"[9223372036854775807,9223372036854775808,18446744073709551615,18446744073709551616]", QStringLiteral(R"x([num(int=9223372036854775807 double=9.2233720368547758e+18 string="9223372036854775807" bool=true date=9223372036854776),num(int=- double=9.2233720368547758e+18 string="9.223372036854776e+18" bool=true date=9223372036854776),num(int=- double=1.8446744073709552e+19 string="1.8446744073709552e+19" bool=true date=18446744073709552),num(int=- double=1.8446744073709552e+19 string="1.8446744073709552e+19" bool=true date=18446744073709552)])x")},
        {"[-9223372036854775808,-9223372036854775809,123456789012345678901234567890]", QStringLiteral(R"x([num(int=-9223372036854775808 double=-9.2233720368547758e+18 string="-9223372036854775808" bool=true date=-9.2233720368547758e+18),num(int=-9223372036854775808 double=-9.2233720368547758e+18 string="-9223372036854775808" bool=true date=-9.2233720368547758e+18),num(int=- double=1.2345678901234568e+29 string="1.2345678901234568e+29" bool=true date=1.2345678901234568e+26)])x")},
        {"[42.0,4e1,0.1,1.7e12,10000000000,10000000001,2.5e-5,-42.9]", QStringLiteral(R"x([num(int=42 double=42 string="42" bool=true date=42),num(int=40 double=40 string="40" bool=true date=40),num(int=- double=0.10000000000000001 string="0.1" bool=true date=0.10000000000000001),num(int=1700000000000 double=1700000000000 string="1700000000000" bool=true date=1700000000),num(int=10000000000 double=10000000000 string="10000000000" bool=true date=10000000000),num(int=10000000001 double=10000000001 string="10000000001" bool=true date=10000000.001),num(int=- double=2.5000000000000001e-05 string="2.5e-05" bool=true date=2.5000000000000001e-05),num(int=- double=-42.899999999999999 string="-42.9" bool=true date=-42.899999999999999)])x")},
        // Duplicate keys: the last value counts, members come sorted by wire key.
        {R"({"b":1,"a":2,"b":3})", QStringLiteral(R"x({"a":num(int=2 double=2 string="2" bool=true date=2),"b":num(int=3 double=3 string="3" bool=true date=3)})x")},
        {R"({"a":{"x":1},"a":[2]})", QStringLiteral(R"x({"a":[num(int=2 double=2 string="2" bool=true date=2)]})x")},
        {R"({"é":1,"z":2,"Z":3,"":4})", QStringLiteral(R"x({"":num(int=4 double=4 string="4" bool=true date=4),"Z":num(int=3 double=3 string="3" bool=true date=3),"z":num(int=2 double=2 string="2" bool=true date=2),"\u00e9":num(int=1 double=1 string="1" bool=true date=1)})x")},
        // Invalid UTF-8 and escapes.
        {"\"\xff\"", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"\"\xc3\"", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"\"\xed\xa0\x80\"", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"\"\xf4\x90\x80\x80\"", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"{\"\xc3\x28\":1}", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {R"("\ud800")", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {R"("\udc00x")", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {R"("\ud83d\ude00 \u00e9 \u0000")", QStringLiteral(R"x("\ud83d\ude00 \u00e9 \u0000")x")},
        {R"("\x")", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"\"tab\tinside\"", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"\xef\xbb\xbf{}", QStringLiteral(R"x({})x")},
        // Not JSON.
        {"", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"   ", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"{} {}", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"[1,]", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"NaN", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"{\"a\":1", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"[01]", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"[1.]", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"[.5]", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        {"'x'", QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
        // Deep nesting, well formed and cut off.
        {nested("[", 45000, "", "]"), QStringLiteral(R"x([[[[[…1]]]]])x")},
        {nested("{\"a\":", 3000, "1", "}"), QStringLiteral(R"x({"a":{"a":{"a":{"a":{…}}}}})x")},
        {nested("[", 45000, "", "]").chopped(1), QStringLiteral(R"x(error: The given data was not valid JSON.)x")},
    };
    for (const auto &testCase : cases) {
        const QString actual = outcome(testCase.body);
        // Only the start of the body goes into the message, as some bodies are tens of thousands
        // of bytes long.
        EXPECT_EQ(actual, testCase.expected) << testCase.body.left(60).constData();
    }
}

TEST(HostileInput, HugeStringsKeepEveryCharacter)
{
    // One unit is 14 bytes on the wire and mixes two, three and four byte characters with an
    // escaped newline, so the text cannot be taken over as it stands. Repeated 400000 times it
    // comes to 5.6 million bytes.
    const QByteArray text = QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 ab\\n").repeated(400000);
    const auto document = parseJson('"' + text + '"');
    const QString read = *JsonValue(document).tolerantString();
    // Each unit reads as 8 UTF-16 units: one each for é, €, the space, a, b and the newline, and
    // two for the emoji.
    EXPECT_EQ(read.size(), 400000 * 8);
    EXPECT_EQ(read.left(8), QStringLiteral("é€😀 ab\n"));
    // Checking the end as well as the start shows that the text did not shift or get cut along the
    // way.
    EXPECT_EQ(read.right(8), QStringLiteral("é€😀 ab\n"));
}

TEST(HostileInput, ByteOrderMarksAreCharactersOfTheText)
{
    // Escaped and sent as bytes, leading, doubled and inside, in values and in keys.
    const auto document = parseJson("[\"\\uFEFF\\uFEFF\", \"\\ufeffa\", \"a\\uFEFF\", \"\xEF\xBB\xBF\xEF\xBB\xBF" "b\","
                                    " {\"\\ufeffcreated_at\": 1, \"\xEF\xBB\xBFid\": 2}]");
    const JsonArray array(JsonValue{document});
    const QChar mark(0xFEFF);
    // Both marks must survive. Dropping a leading one, as is common when text is decoded, would
    // leave one or none.
    EXPECT_EQ(array.at(0).requiredString(), QString(2, mark));
    EXPECT_EQ(array.at(1).requiredString(), mark + QStringLiteral("a"));
    EXPECT_EQ(array.at(2).requiredString(), QStringLiteral("a") + mark);
    EXPECT_EQ(array.at(3).requiredString(), QString(2, mark) + QStringLiteral("b"));
    const JsonObject object = array.at(4).requiredObject();
    // A key that starts with a mark is a different key, even though it looks the same when
    // printed.
    EXPECT_FALSE(object.contains("createdAt"));
    EXPECT_FALSE(object.contains("id"));
    // The same document is read again with exact keys, which keep their wire spelling, so the
    // underscore is part of the name below.
    const JsonObject exact = JsonArray(JsonValue(document, KeyDecoding::Exact)).at(4).requiredObject();
    // The literal is split because c is a hex digit: written in one piece, it would be taken into
    // the \xBF escape.
    EXPECT_EQ(exact.optionalInt("\xEF\xBB\xBF" "created_at"), 1);
}

TEST(HostileInput, SnakeCaseMatchingWithDuplicatesAndLookAlikes)
{
    const auto document = parseJson(R"({"created_at": 1, "createdAt": 2, "created__at": 3, "created_at": 4,
        "CREATED_AT": 5, "updated_at": 6, "UPDATED_AT": 7, "_id": 8, "id_": 9})");
    const JsonObject object(JsonValue{document});
    // The exact spelling wins; else the bytewise first converted key, upper case before lower case.
    EXPECT_EQ(object.optionalInt("createdAt"), 2);
    // Both spellings convert to updatedAt and neither is exact. In byte order UPDATED_AT comes
    // before updated_at, so its 7 wins.
    EXPECT_EQ(object.optionalInt("updatedAt"), 7);
    // Underscores at either end are kept by the conversion, so "_id" and "id_" remain two separate
    // keys, and neither answers to "id".
    EXPECT_EQ(object.optionalInt("_id"), 8);
    EXPECT_EQ(object.optionalInt("id_"), 9);
    EXPECT_FALSE(object.contains("id"));
}

TEST(HostileInput, DeepNestingFailsARecordAtItsPath)
{
    // Reads just far enough to meet the wrong type: the first element of "items" is itself an
    // array, so requiring an object throws.
    struct Record {
        static Record decode(const JsonObject &object)
        {
            object.requiredArray("items").at(0).requiredObject();
            return {};
        }
    };
    const QByteArray body = "{\"items\":" + nested("[", 45000, "", "]") + '}';
    try {
        decodeJson<Record>(body);
        // Reached only if decoding did not throw, which would otherwise let the test pass without
        // a single check.
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodingError &error) {
        // The path names the element where the type was wrong, not the depth of the nesting
        // beneath it.
        EXPECT_EQ(error.codingPath(), QStringLiteral("items[0]"));
        EXPECT_EQ(error.debugDescription(), QStringLiteral("Expected an object but found an array"));
    }
}

// With a million levels, code that called itself once per level, whether to parse, to read or to
// tear down the document, would run out of a small stack.
TEST(HostileInput, AMillionLevelsAreReadOnASmallStack)
{
    struct Record {
        static Record decode(const JsonObject &object)
        {
            object.requiredArray("items").at(0).requiredObject();
            return {};
        }
    };
    // The outcomes are gathered on the small stack and compared once it has been left.
    std::vector<QString> outcomes;
    test::runOnSmallStack([&] {
        // The first body has an array as its first item and so fails the record. The second has an
        // object there and is read, however deep it goes.
        for (const QByteArray &body : {"{\"items\":" + nested("[", 1'000'000, "", "]") + '}',
                                       "{\"items\":[" + nested("{\"a\":", 1'000'000, "1", "}") + "]}"}) {
            try {
                decodeJson<Record>(body);
                outcomes.push_back(QStringLiteral("read"));
            } catch (const JsonDecodingError &error) {
                outcomes.push_back(error.codingPath() + u' ' + error.debugDescription());
            }
            // Describes the same body as well, so each of the two bodies adds two entries, in the
            // order expected below.
            outcomes.push_back(outcome(body));
        }
    });
    // The abbreviation comes after four levels, counting the outer object: in the second body
    // these are the object, the array and two nested objects.
    EXPECT_EQ(outcomes, (std::vector<QString>{
                            QStringLiteral("items[0] Expected an object but found an array"),
                            QStringLiteral(R"x({"items":[[[[…1]]]]})x"),
                            QStringLiteral("read"),
                            QStringLiteral(R"x({"items":[{"a":{"a":{…}}}]})x"),
                        }));
}

} // namespace
