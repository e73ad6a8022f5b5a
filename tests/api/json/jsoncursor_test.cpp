// The forward cursor's key matching and array texts against the parsed document's.

#include "api/json/json.h"
#include "api/json/jsoncursor.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

// Whether the one member of `json` fills `key` under the cursor, read once by its usual spellings and
// once by the full comparison (the member sent after another, so that no spelling is tried first).
void expectCursorFillsAsDocument(const QByteArray &wireKeyJson, std::string_view key, KeyDecoding keyDecoding)
{
    const QByteArray json = "{" + wireKeyJson + ": 1}";
    const JsonDocument document = parseJson(json);
    const bool documentFills = JsonObject(JsonValue(document, keyDecoding)).contains(key);
    const JsonFieldKeys keys{key};
    for (const QByteArray &reply : {json, "{\"other\": 0, " + wireKeyJson + ": 1}"}) {
        bool cursorFills = false;
        ASSERT_TRUE(readWithCursor(reply, keyDecoding, [&](JsonCursorValue &root) {
            root.readMembers(keys, [&](std::size_t, JsonCursorValue &) { cursorFills = true; });
        }));
        EXPECT_EQ(cursorFills, documentFills) << reply.toStdString() << " fills " << key;
    }
}

TEST(JsonCursor, FillsKeysAsTheDocumentDoes)
{
    struct Case {
        const char *wireKey;
        std::string_view key;
    };
    const Case cases[] = {
        {R"("created_at")", "createdAt"},     {R"("createdAt")", "createdAt"},   {R"("created_at")", "created_at"},
        {R"("CREATED_AT")", "createdAt"},     {R"("created__at")", "createdAt"}, {R"("_created_at")", "_createdAt"},
        {R"("workspace_uuid")", "workspaceUUID"}, {R"("workspaceUUID")", "workspaceUUID"},
        {R"("file_id")", "fileId"},           {R"("id")", "id"},                 {R"("i\u0064")", "id"},
        {R"("created\u005fat")", "createdAt"}, {R"("createdat")", "createdAt"},  {R"("a_b_")", "aB_"},
        {R"("ünïcode_key")", "ünïcodeKey"},   {R"("")", ""},
        {R"("\ufeffcreated_at")", "createdAt"}, {"\"\xEF\xBB\xBF" "created_at\"", "createdAt"}, {R"("\ufeffid")", "id"},
    };
    for (const Case &testCase : cases) {
        for (const KeyDecoding keyDecoding : {KeyDecoding::FromSnakeCase, KeyDecoding::Exact})
            expectCursorFillsAsDocument(testCase.wireKey, testCase.key, keyDecoding);
    }
}

TEST(JsonCursor, GivesAnArraysTextAsSentAndKeepsMembersForTheDocument)
{
    const QByteArray json = R"({"list" : [ {"a": "]"}, [1, 2] ,"x\"]" ]  , "kept": {"b_c": [true]}, "n": 5})";
    const JsonFieldKeys keys{"list", "kept", "n"};
    std::string listText;
    int elements = 0;
    std::optional<bool> keptFlag;
    ASSERT_TRUE(readWithCursor(json, KeyDecoding::FromSnakeCase, [&](JsonCursorValue &root) {
        JsonKeptMembers kept(KeyDecoding::FromSnakeCase);
        root.readMembers(keys, [&](std::size_t index, JsonCursorValue &value) {
            if (index == 0)
                listText = std::string(value.forEachElementWithText([&](JsonCursorValue &) { ++elements; }));
            else
                value.keepIn(kept);
        });
        keptFlag = kept.decode([](const JsonObject &object) {
            return object.requiredObject("kept").requiredArray("bC").map([](const JsonValue &flag) {
                return flag.requiredBool();
            }).value(0);
        });
    }));
    EXPECT_EQ(listText, R"([ {"a": "]"}, [1, 2] ,"x\"]" ])");
    EXPECT_EQ(elements, 3);
    EXPECT_EQ(keptFlag, true);
}

TEST(JsonCursor, LeavesAReadingInsideAnotherToTheDocument)
{
    const JsonFieldKeys keys{"a", "b"};
    QStringList read;
    bool innerRead = true;
    ASSERT_TRUE(readWithCursor(R"({"a": "x", "b": "y"})", KeyDecoding::Exact, [&](JsonCursorValue &root) {
        root.readMembers(keys, [&](std::size_t, JsonCursorValue &value) {
            read.append(qStringFromJsonText(value.requiredString()));
            innerRead = readWithCursor(R"({"c": 1})", KeyDecoding::Exact, [](JsonCursorValue &) {});
        });
    }));
    EXPECT_EQ(read, QStringList({QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_FALSE(innerRead);
}

} // namespace
} // namespace quendel
