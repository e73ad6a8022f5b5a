/*
 * Checks how parsed JSON is read through typed accessors, and how a value's own text is cut from
 * the document. Each test parses a small literal, wraps the result in a JsonValue and mostly in a
 * JsonObject, then compares what the accessors return or throw. Key conversion from snake case is
 * in effect unless a test passes KeyDecoding::Exact. The later tests build long documents with
 * shifting offsets, so that finding a value's end is tried at many byte positions.
 */
#include "api/json/json.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

// The text ends at its first NUL byte, because the QByteArray is built from a plain C string.
JsonDocument document(const char *text)
{
    return parseJson(QByteArray(text));
}

// The coding path of the decoding error that `read` throws ("" when it throws none).
template <typename Read>
QString failurePath(Read &&read)
{
    try {
        // Only a JsonDecodingError becomes a path; an exception of another type passes through and
        // fails the calling test.
        read();
    } catch (const JsonDecodingError &error) {
        return error.codingPath();
    }
    // A failure at the root has an empty path, so "no failure" needs a marker that differs from
    // the empty string.
    return QStringLiteral("<no failure>");
}

TEST(JsonObject, FillsKeyStringsFromConvertedWireKeys)
{
    const JsonDocument json = document(R"({"created_at": 1, "workspace_uuid": "w", "CREATED_BY": "c",
                                    "plan": "p", "is_default": true})");
    // The braces matter: with JsonValue(json) in parentheses this line would declare a function
    // instead of an object.
    const JsonObject object(JsonValue{json});

    EXPECT_EQ(object.optionalInt("createdAt"), 1);
    // CREATED_BY is lowered before its parts are joined, giving createdBy.
    EXPECT_EQ(object.optionalString("createdBy"), QStringLiteral("c"));
    EXPECT_EQ(object.optionalString("workspaceUuid"), QStringLiteral("w"));
    // Conversion capitalises just the first letter of a part, so workspace_uuid gives
    // workspaceUuid and a key string ending in UUID misses it.
    EXPECT_FALSE(object.contains("workspaceUUID"));
    // A key string with an underscore is never filled under conversion.
    EXPECT_FALSE(object.contains("created_at"));
    EXPECT_FALSE(object.contains("is_default"));
    EXPECT_EQ(object.optionalString("plan"), QStringLiteral("p"));
    EXPECT_FALSE(object.contains("Plan"));
}

TEST(JsonObject, ExactKeysMatchOnlyTheIdenticalWireKey)
{
    const JsonDocument json = document(R"({"created_at": 1, "speaker": "A"})");
    const JsonObject object(JsonValue(json, KeyDecoding::Exact));
    EXPECT_TRUE(object.contains("created_at"));
    EXPECT_FALSE(object.contains("createdAt"));
    EXPECT_EQ(object.optionalString("speaker"), QStringLiteral("A"));
}

TEST(JsonObject, UpperCaseRunKeyIsFilledOnlyByItsExactSpelling)
{
    const JsonDocument json = document(R"({"workspaceUUID": "exact"})");
    // Without an underscore the wire key is left as it stands, upper-case run included, even
    // though conversion is on.
    EXPECT_EQ(JsonObject(JsonValue{json}).optionalString("workspaceUUID"), QStringLiteral("exact"));
}

TEST(JsonObject, ReadingKindsTellAbsentNullAndWrongType)
{
    const JsonDocument json = document(R"({"text": "t", "none": null, "number": 4})");
    const JsonObject object(JsonValue{json});

    // The optional readings give nullopt for both an absent key and a null, but a value of another
    // type still throws.
    EXPECT_EQ(object.optionalString("missing"), std::nullopt);
    EXPECT_EQ(object.optionalString("none"), std::nullopt);
    EXPECT_THROW(object.optionalString("number"), JsonDecodingError);

    EXPECT_EQ(object.requiredString("text"), QStringLiteral("t"));
    EXPECT_THROW(object.requiredString("missing"), JsonDecodingError);
    EXPECT_THROW(object.requiredString("none"), JsonDecodingError);
    EXPECT_THROW(object.requiredString("number"), JsonDecodingError);

    // The tolerant readings turn a wrong type into nullopt, where the optional ones throw.
    EXPECT_EQ(object.tolerantString("number"), std::nullopt);
    EXPECT_EQ(object.tolerantString("text"), QStringLiteral("t"));
    EXPECT_EQ(object.tolerantInt("text"), std::nullopt);

    // A null member counts as present but not as having a value.
    EXPECT_TRUE(object.contains("none"));
    EXPECT_FALSE(object.hasValue("none"));
    EXPECT_TRUE(object.hasValue("text"));
}

TEST(JsonObject, NumbersReadAsIntOnlyWhenIntegralAndInRange)
{
    const JsonDocument json = document(R"({"whole": 42.0, "half": 42.5, "max": 9223372036854775807,
                                    "over": 9223372036854775808, "big": 1e19, "yes": true})");
    const JsonObject object(JsonValue{json});

    // 42.0 has a fraction part of zero, so it reads as the integer 42, while 42.5 below throws.
    EXPECT_EQ(object.optionalInt("whole"), 42);
    EXPECT_EQ(object.optionalInt("max"), std::numeric_limits<qint64>::max());
    EXPECT_THROW(object.optionalInt("half"), JsonDecodingError);
    // This is 2^63, one past the largest qint64. It is a power of two, so the double reading below
    // holds it exactly.
    EXPECT_THROW(object.optionalInt("over"), JsonDecodingError);
    EXPECT_THROW(object.optionalInt("big"), JsonDecodingError);
    EXPECT_EQ(object.optionalDouble("half"), 42.5);
    EXPECT_EQ(object.optionalDouble("over"), 9223372036854775808.0);
    EXPECT_THROW(object.optionalBool("whole"), JsonDecodingError);
    EXPECT_EQ(object.optionalBool("yes"), true);
}

TEST(JsonObject, FailuresCarryTheCodingPathOfTheKey)
{
    const JsonDocument json = document(R"({"data": {"transcripts": [{"uuid": "a"}, {"uuid": 7}]}})");
    const JsonObject root(JsonValue{json});

    EXPECT_EQ(failurePath([&] {
                  // Element 0 holds the string "a" and passes; element 1 holds 7 and throws, so
                  // the path carries index 1.
                  for (const JsonValue element : root.requiredObject("data").requiredArray("transcripts"))
                      element.requiredObject().requiredString("uuid");
              }),
              QStringLiteral("data.transcripts[1].uuid"));
    // A missing key is named in the path just as a mistyped one is.
    EXPECT_EQ(failurePath([&] { root.requiredObject("data").requiredString("nextCursor"); }),
              QStringLiteral("data.nextCursor"));
    EXPECT_EQ(failurePath([&] { root.requiredArray("data"); }), QStringLiteral("data"));
    // Nothing has been descended into yet, so the path of a failure at the root is empty.
    EXPECT_EQ(failurePath([&] { JsonValue(json).requiredArray(); }), QString());
}

TEST(JsonObject, MapEntriesKeepTheirWireKeys)
{
    const JsonDocument json = document(R"({"languages": {"pt_BR": "Portuguese", "en": "English"}})");
    const JsonObject root(JsonValue{json});

    QStringList keys;
    for (const auto &[key, value] : root.requiredObject("languages").entries()) {
        keys.append(key);
        EXPECT_TRUE(value.isString());
    }
    // Conversion would turn pt_BR into ptBr, but map keys are data and stay as sent. The order
    // expected here is en first, although pt_BR was sent first.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("en"), QStringLiteral("pt_BR")}));
}

TEST(JsonObject, AlternateKeysStopAtTheFirstValueOrFailure)
{
    const JsonDocument json = document(R"({"collection_uuid": null, "uuid": "u", "count": "x", "total": 3})");
    const JsonObject object(JsonValue{json});

    // collection_uuid is null and reads as nullopt, so the search moves on to uuid.
    EXPECT_EQ(firstOf({"collectionUuid", "uuid"}, [&](auto key) { return object.optionalString(key); }),
              QStringLiteral("u"));
    // The string "x" throws at count, and the valid 3 under total is not tried.
    EXPECT_THROW(firstOf({"count", "total"}, [&](auto key) { return object.optionalInt(key); }), JsonDecodingError);
    // With total first, 3 is returned before count could throw.
    EXPECT_EQ(firstOf({"total", "count"}, [&](auto key) { return object.optionalInt(key); }), 3);
    EXPECT_EQ(tolerant([&] { return object.optionalInt("count"); }), std::nullopt);
}

TEST(JsonObject, NonObjectValueFails)
{
    const JsonDocument json = document(R"([1, 2])");
    EXPECT_THROW(JsonObject(JsonValue{json}), JsonDecodingError);
    EXPECT_EQ(JsonValue(json).requiredArray().size(), 2u);
}

} // namespace

namespace {

TEST(JsonValue, RawJsonIsTheValueExactlyAsSent)
{
    const JsonDocument json = document(R"( {"a": "x\"]}", "list" : [ {"t": "[{\"}"} , 2 ] ,
        "p": "ends in \\", "b": {"c": [1, {"d" : "e"}]}, "list": [3] } )");
    const JsonValue root(json);
    const JsonObject object(root);
    EXPECT_EQ(object.value("list")->rawJson(), "[3]"); // of a key sent twice, the last
    EXPECT_EQ(object.value("a")->rawJson(), R"("x\"]}")");
    // The two backslashes form one escape, so the quote after them closes the string.
    EXPECT_EQ(object.value("p")->rawJson(), R"("ends in \\")");
    EXPECT_EQ(object.requiredObject("b").requiredArray("c").at(1).rawJson(), R"({"d" : "e"})");
    // The spaces around the outermost braces are not part of the root's text, while spaces inside
    // it are kept.
    EXPECT_TRUE(root.rawJson().starts_with(R"({"a": "x\"]}", "list" : [ {"t")"));
    EXPECT_TRUE(root.rawJson().ends_with(R"("list": [3] })"));
}

TEST(JsonValue, RawJsonOfLongValuesEndsAtTheirClosingBracket)
{
    // Escapes, quotes and brackets inside strings at every offset, so that each of them falls on every
    // place of a block that a scan may read at once, and a string that ends in an escaped backslash.
    QByteArray list = "[";
    for (int offset = 0; offset < 80; ++offset) {
        // The string decodes to offset x's followed by "]}\[{\" and holds unbalanced brackets; the
        // nested empty array and object after it are real structure.
        list += (offset > 0 ? "," : "") + QByteArray("{\"t\": \"") + QByteArray(offset, 'x')
                + R"(\"]}\\[{\\\"" , "n": [[], {}, )" + QByteArray::number(offset) + "]}";
    }
    list += "]";
    // If the quote after the two backslashes were taken as escaped, the string would run on past
    // the brace into "d".
    const QByteArray text = R"({"a": )" + list + R"(, "b": {"c": ")" + QByteArray(37, 'y') + R"(\\"}, "d": 1})";
    const JsonDocument json = parseJson(text);
    const JsonObject object{JsonValue(json)};

    EXPECT_EQ(object.value("a")->rawJson(), list.toStdString());
    EXPECT_EQ(object.value("b")->rawJson(), R"({"c": ")" + std::string(37, 'y') + R"(\\"})");
    // Element 39 was built with offset 39, hence the 39 x's; its escapes must come out decoded
    // here, unlike in the raw text.
    const JsonArray elements = object.requiredArray("a");
    EXPECT_EQ(elements.at(39).requiredObject().requiredString("t"),
              QString(39, u'x') + QStringLiteral(R"("]}\[{\")"));
}

TEST(JsonValue, RawJsonOfStringsOnEveryBlockBoundary)
{
    // Brackets in a string without escapes, and an escaped quote followed by brackets, slid over every
    // place of the blocks a scan may read at once: their strings start in one block and end in another.
    for (int offset = 0; offset < 140; ++offset) {
        // Each round lengthens the first string by one byte, which shifts the escaped quote and
        // the closing brackets along by one.
        const QByteArray list = "[\"" + QByteArray(offset, 'x') + R"(]}[{ plain ]} text", "xyz\"]}", ")"
                                + QByteArray(70, 'y') + R"("])";
        const JsonDocument json = parseJson(R"({"a": )" + list + R"(, "b": [1]})");
        const JsonObject object{JsonValue(json)};
        EXPECT_EQ(object.value("a")->rawJson(), list.toStdString()) << offset;
        // The value after the list shows that its misleading quotes and brackets did not throw off
        // where the next one starts and ends.
        EXPECT_EQ(object.value("b")->rawJson(), "[1]") << offset;
    }
}

} // namespace
