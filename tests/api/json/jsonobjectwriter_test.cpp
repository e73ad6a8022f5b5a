/*
 * Checks the exact bytes the object and array writers produce, so key spelling, member order and
 * the handling of missing values all count, and reads one written string back through the parser.
 */
#include "api/json/json.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

TEST(JsonObjectWriter, WritesSnakeCaseKeysInOrderWithoutAbsentValues)
{
    // Exact leaves pt_BR and enUS as given, and they stay so once nested in a body whose own keys
    // become snake_case.
    JsonObjectWriter languages(KeyEncoding::Exact);
    languages.set("pt_BR", QStringLiteral("Portuguese")).set("enUS", QStringLiteral("English"));

    JsonObjectWriter body;
    // calendarEventId and translationLanguage both hold nothing: setIfPresent leaves its key out,
    // setOrNull writes null.
    body.set("workspaceUUID", QStringLiteral("w"))
        .set("partCount", 3)
        .setIfPresent("calendarEventId", std::optional<QString>())
        .setIfPresent("recordedStartAt", std::optional<qint64>(1700000000))
        .set("isDefault", false)
        .set("ratio", 0.5)
        .set("tags", QStringList{QStringLiteral("a"), QStringLiteral("b")})
        .set("languages", languages)
        .setOrNull("translationLanguage", std::optional<QString>());

    EXPECT_EQ(body.toBytes(),
              QByteArray(R"({"workspace_uuid":"w","part_count":3,"recorded_start_at":1700000000,)"
                         R"("is_default":false,"ratio":0.5,"tags":["a","b"],)"
                         R"("languages":{"pt_BR":"Portuguese","enUS":"English"},"translation_language":null})"));
}

TEST(JsonObjectWriter, EmptyBodyAndTextRoundTrip)
{
    EXPECT_EQ(JsonObjectWriter().toBytes(), QByteArray("{}"));

    // Quotes, a backslash, a line break and non-ASCII characters must survive; comparing the
    // parsed text leaves the writer free in how it escapes them.
    const QString text = QStringLiteral("Zoë \"quoted\" \\ line\nbreak 🎙");
    JsonObjectWriter body;
    body.set("title", text);
    const JsonDocument parsed = parseJson(body.toBytes());
    EXPECT_EQ(JsonObject(JsonValue{parsed}).requiredString("title"), text);
}

TEST(JsonArrayWriter, HoldsObjectsAndValues)
{
    JsonObjectWriter part;
    part.set("partNumber", 1);
    JsonArrayWriter parts;
    parts.append(part).append(QStringLiteral("x")).append(true).appendNull().append(std::int64_t(-7));
    EXPECT_EQ(jsonBytes(parts.json()), QByteArray(R"([{"part_number":1},"x",true,null,-7])"));
}

} // namespace
