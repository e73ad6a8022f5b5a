#include "api/json/json.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

Json document(const char *text)
{
    return parseJson(QByteArray(text));
}

// The coding path of the decoding error that `read` throws ("" when it throws none).
template <typename Read>
QString failurePath(Read &&read)
{
    try {
        read();
    } catch (const JsonDecodingError &error) {
        return error.codingPath();
    }
    return QStringLiteral("<no failure>");
}

TEST(JsonObject, FillsKeyStringsFromConvertedWireKeys)
{
    const Json json = document(R"({"created_at": 1, "workspace_uuid": "w", "CREATED_BY": "c",
                                    "plan": "p", "is_default": true})");
    const JsonObject object(JsonValue{json});

    EXPECT_EQ(object.optionalInt("createdAt"), 1);
    EXPECT_EQ(object.optionalString("createdBy"), QStringLiteral("c"));
    EXPECT_EQ(object.optionalString("workspaceUuid"), QStringLiteral("w"));
    EXPECT_FALSE(object.contains("workspaceUUID"));
    // A key string with an underscore is never filled under conversion.
    EXPECT_FALSE(object.contains("created_at"));
    EXPECT_FALSE(object.contains("is_default"));
    EXPECT_EQ(object.optionalString("plan"), QStringLiteral("p"));
    EXPECT_FALSE(object.contains("Plan"));
}

TEST(JsonObject, ExactKeysMatchOnlyTheIdenticalWireKey)
{
    const Json json = document(R"({"created_at": 1, "speaker": "A"})");
    const JsonObject object(JsonValue(json, KeyDecoding::Exact));
    EXPECT_TRUE(object.contains("created_at"));
    EXPECT_FALSE(object.contains("createdAt"));
    EXPECT_EQ(object.optionalString("speaker"), QStringLiteral("A"));
}

TEST(JsonObject, UpperCaseRunKeyIsFilledOnlyByItsExactSpelling)
{
    const Json json = document(R"({"workspaceUUID": "exact"})");
    EXPECT_EQ(JsonObject(JsonValue{json}).optionalString("workspaceUUID"), QStringLiteral("exact"));
}

TEST(JsonObject, ReadingKindsTellAbsentNullAndWrongType)
{
    const Json json = document(R"({"text": "t", "none": null, "number": 4})");
    const JsonObject object(JsonValue{json});

    EXPECT_EQ(object.optionalString("missing"), std::nullopt);
    EXPECT_EQ(object.optionalString("none"), std::nullopt);
    EXPECT_THROW(object.optionalString("number"), JsonDecodingError);

    EXPECT_EQ(object.requiredString("text"), QStringLiteral("t"));
    EXPECT_THROW(object.requiredString("missing"), JsonDecodingError);
    EXPECT_THROW(object.requiredString("none"), JsonDecodingError);
    EXPECT_THROW(object.requiredString("number"), JsonDecodingError);

    EXPECT_EQ(object.tolerantString("number"), std::nullopt);
    EXPECT_EQ(object.tolerantString("text"), QStringLiteral("t"));
    EXPECT_EQ(object.tolerantInt("text"), std::nullopt);

    EXPECT_TRUE(object.contains("none"));
    EXPECT_FALSE(object.hasValue("none"));
    EXPECT_TRUE(object.hasValue("text"));
}

TEST(JsonObject, NumbersReadAsIntOnlyWhenIntegralAndInRange)
{
    const Json json = document(R"({"whole": 42.0, "half": 42.5, "max": 9223372036854775807,
                                    "over": 9223372036854775808, "big": 1e19, "yes": true})");
    const JsonObject object(JsonValue{json});

    EXPECT_EQ(object.optionalInt("whole"), 42);
    EXPECT_EQ(object.optionalInt("max"), std::numeric_limits<qint64>::max());
    EXPECT_THROW(object.optionalInt("half"), JsonDecodingError);
    EXPECT_THROW(object.optionalInt("over"), JsonDecodingError);
    EXPECT_THROW(object.optionalInt("big"), JsonDecodingError);
    EXPECT_EQ(object.optionalDouble("half"), 42.5);
    EXPECT_EQ(object.optionalDouble("over"), 9223372036854775808.0);
    EXPECT_THROW(object.optionalBool("whole"), JsonDecodingError);
    EXPECT_EQ(object.optionalBool("yes"), true);
}

TEST(JsonObject, FailuresCarryTheCodingPathOfTheKey)
{
    const Json json = document(R"({"data": {"transcripts": [{"uuid": "a"}, {"uuid": 7}]}})");
    const JsonObject root(JsonValue{json});

    EXPECT_EQ(failurePath([&] {
                  for (const JsonValue element : root.requiredObject("data").requiredArray("transcripts"))
                      element.requiredObject().requiredString("uuid");
              }),
              QStringLiteral("data.transcripts[1].uuid"));
    EXPECT_EQ(failurePath([&] { root.requiredObject("data").requiredString("nextCursor"); }),
              QStringLiteral("data.nextCursor"));
    EXPECT_EQ(failurePath([&] { root.requiredArray("data"); }), QStringLiteral("data"));
    EXPECT_EQ(failurePath([&] { JsonValue(json).requiredArray(); }), QString());
}

TEST(JsonObject, MapEntriesKeepTheirWireKeys)
{
    const Json json = document(R"({"languages": {"pt_BR": "Portuguese", "en": "English"}})");
    const JsonObject root(JsonValue{json});

    QStringList keys;
    for (const auto &[key, value] : root.requiredObject("languages").entries()) {
        keys.append(key);
        EXPECT_TRUE(value.isString());
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("en"), QStringLiteral("pt_BR")}));
}

TEST(JsonObject, AlternateKeysStopAtTheFirstValueOrFailure)
{
    const Json json = document(R"({"collection_uuid": null, "uuid": "u", "count": "x", "total": 3})");
    const JsonObject object(JsonValue{json});

    EXPECT_EQ(firstOf({"collectionUuid", "uuid"}, [&](auto key) { return object.optionalString(key); }),
              QStringLiteral("u"));
    EXPECT_THROW(firstOf({"count", "total"}, [&](auto key) { return object.optionalInt(key); }), JsonDecodingError);
    EXPECT_EQ(firstOf({"total", "count"}, [&](auto key) { return object.optionalInt(key); }), 3);
    EXPECT_EQ(tolerant([&] { return object.optionalInt("count"); }), std::nullopt);
}

TEST(JsonObject, NonObjectValueFails)
{
    const Json json = document(R"([1, 2])");
    EXPECT_THROW(JsonObject(JsonValue{json}), JsonDecodingError);
    EXPECT_EQ(JsonValue(json).requiredArray().size(), 2u);
}

} // namespace
