/*
 * Checks which bodies the parser takes and which it refuses, and how decodeJson hands the result
 * to a record's decode method.
 */
#include "api/json/json.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

TEST(JsonParser, ParsesTopLevelScalarsAndArrays)
{
    EXPECT_EQ(JsonValue(parseJson("42")).optionalInt(), 42);
    const JsonDocument emptyArray = parseJson("[]");
    EXPECT_TRUE(JsonValue(emptyArray).requiredArray().isEmpty());
    EXPECT_EQ(JsonValue(parseJson(R"("x")")).optionalString(), QStringLiteral("x"));
    EXPECT_TRUE(JsonValue(parseJson(" null ")).isNull());
}

TEST(JsonParser, RejectsWhatIsNotJson)
{
    // In turn: plain words, nothing, a cut-off object, two values, a byte that is not UTF-8, a
    // trailing comma and a number JSON lacks.
    const QByteArray bodies[] = {"not json", "", "{\"a\":", "{} {}", "\"\xff\"", "[1,]", "NaN"};
    for (const QByteArray &body : bodies) {
        try {
            parseJson(body);
            ADD_FAILURE() << "parsed: " << body.constData();
        } catch (const DecodingError &error) {
            EXPECT_EQ(error.localizationKey(), QStringLiteral("error.decoding"));
        }
    }
}

// Taking a JsonObject makes decodeJson refuse a body that is not an object, so [] throws.
struct Identifier {
    QString id;
    static Identifier decode(const JsonObject &object) { return {decodeStringOrNumber(object, "id")}; }
};

// Taking a JsonValue lets null and 42 through as well, while text that does not parse still
// throws.
struct AnyBody {
    bool wasNull = false;
    static AnyBody decode(const JsonValue &value) { return {value.isNull()}; }
};

TEST(JsonParser, DecodesRecordsFromObjectsOrAnyValue)
{
    EXPECT_EQ(decodeJson<Identifier>(R"({"id": 42})").id, QStringLiteral("42"));
    EXPECT_THROW(decodeJson<Identifier>("[]"), JsonDecodingError);
    EXPECT_TRUE(decodeJson<AnyBody>("null").wasNull);
    EXPECT_FALSE(decodeJson<AnyBody>("42").wasNull);
    EXPECT_THROW(decodeJson<AnyBody>("not json"), DecodingError);
}

} // namespace
