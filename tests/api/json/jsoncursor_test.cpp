// The forward cursor's key matching and array texts against the parsed document's.

#include "api/json/json.h"
#include "api/json/jsoncursor.h"

#include <gtest/gtest.h>

namespace quendel {

void PrintTo(const JsonText &text, std::ostream *out)
{
    *out << text.text().toStdString();
}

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
                listText = value.forEachElementWithText([&](JsonCursorValue &) { ++elements; }).text().toStdString();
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

QByteArray withoutSpareRoom(QByteArray bytes)
{
    bytes.squeeze();
    return bytes;
}

// The array's text is a slice of the reply: read in place (the body has spare room), from a padded copy
// (it has none, after a byte-order mark), or from bytes the reply does not own. It must name the same
// bytes in each case and stay readable once the reply is gone.
TEST(JsonCursor, ArrayTextOutlivesTheReplyWhereverItWasRead)
{
    const QByteArray json = "{\"a\": 1, \"list\": [\"é\", {\"b\": [2]}] }";
    const QString expected = QStringLiteral(u"[\"é\", {\"b\": [2]}]");
    QByteArray roomy = json;
    roomy.reserve(json.size() + 256);
    static const QByteArray unowned = "\xEF\xBB\xBF" + json;
    const struct {
        const char *what;
        QByteArray reply;
    } cases[] = {
        {"in place", roomy},
        {"padded copy after a byte-order mark", withoutSpareRoom("\xEF\xBB\xBF" + json)},
        {"bytes not owned", QByteArray::fromRawData(unowned.constData(), unowned.size())},
    };
    const JsonFieldKeys keys{"list"};
    for (const auto &testCase : cases) {
        std::optional<JsonText> text;
        {
            QByteArray reply = testCase.reply;
            ASSERT_TRUE(readWithCursor(reply, KeyDecoding::Exact, [&](JsonCursorValue &root) {
                root.readMembers(keys, [&](std::size_t, JsonCursorValue &value) {
                    text = value.forEachElementWithText([](JsonCursorValue &) {});
                });
            })) << testCase.what;
            // Reading another reply reuses the padded copy's buffer.
            ASSERT_TRUE(readWithCursor(withoutSpareRoom(QByteArray(4096, ' ') + "[]"), KeyDecoding::Exact, [](JsonCursorValue &) {}));
        }
        ASSERT_TRUE(text.has_value()) << testCase.what;
        EXPECT_FALSE(text->isEmpty()) << testCase.what;
        EXPECT_EQ(text->text(), expected) << testCase.what;
        EXPECT_EQ(*text, JsonText(expected)) << testCase.what;
    }
}

// Texts kept as bytes and texts made as strings compare by their text, and copies share the text made.
TEST(JsonText, ComparesByTextHoweverItWasKept)
{
    const QByteArray reply = "xx[1, \"\xC3\xA9\"]yy";
    const JsonText slice = JsonText::slice(reply, std::string_view(reply.constData() + 2, 9));
    const JsonText copy = slice;
    EXPECT_EQ(slice, JsonText::copied("[1, \"\xC3\xA9\"]"));
    EXPECT_EQ(slice, JsonText(QStringLiteral(u"[1, \"é\"]")));
    EXPECT_EQ(slice, QStringLiteral(u"[1, \"é\"]"));
    EXPECT_NE(slice, JsonText::copied("[1, \"e\"]"));
    EXPECT_NE(slice, JsonText());
    EXPECT_EQ(&copy.text(), &slice.text());
    EXPECT_TRUE(JsonText().isEmpty());
    EXPECT_TRUE(JsonText::copied("").isEmpty());
    EXPECT_EQ(JsonText::copied("").text(), QString());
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
