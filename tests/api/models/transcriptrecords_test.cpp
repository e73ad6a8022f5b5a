/*
 * Covers the two transcript records, the short one for lists and the detailed one, from reply to
 * display text. Literal JSON is decoded and compared field by field or as a whole record, and
 * decodingFailure supplies the error text where decoding must fail. The summary insists on id and
 * uuid, while the detail decodes from an id alone. Both records offer replacingCollections(),
 * which is tested by undoing the replacement and comparing the result with the original.
 */
#include "api/models/transcriptdetail.h"
#include "api/models/transcriptsummary.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

using namespace quendel;
using quendel::test::decodeReply;
using quendel::test::decodingFailure;

namespace {

// Short name for a record with only its uuid set, which equals what `{"uuid": "..."}` decodes to.
TranscriptCollection collection(const char *uuid)
{
    return quendel::test::collectionWithUuid(uuid);
}

TEST(TranscriptSummary, DecodesAFullRow)
{
    // Built from the defaults, so a field not assigned here must also come out of the reply
    // unchanged.
    TranscriptSummary expected;
    expected.recordId = QStringLiteral("42");
    expected.uuid = QStringLiteral("u1");
    expected.fileId = QStringLiteral("7");
    expected.source = QStringLiteral("upload");
    expected.headline = QStringLiteral("Standup");
    // 2024-05-01T09:30:00Z in seconds since 1970: midnight is 1714521600, plus 9.5 hours or 34200
    // seconds.
    expected.createdAt = 1714555800;
    expected.isStarred = true;
    expected.collection = collection("c1");
    // The reply sends only the single collection, and the list is filled from it.
    expected.collections = {collection("c1")};
    TranscriptAccessMetadata access;
    access.workspaceType = WorkspaceKind::Organization;
    access.sharingSource = QStringLiteral("shared_collection");
    // "guest" is not a known role. It becomes Unknown instead of failing the row.
    access.role = WorkspaceRole::Unknown;
    expected.access = access;

    EXPECT_EQ(decodeReply<TranscriptSummary>(R"({
        "id": 42, "uuid": "u1", "file_id": 7, "source": "upload", "headline": "Standup",
        "created_at": "2024-05-01T09:30:00Z", "starred": "True", "collection": {"uuid": "c1"},
        "workspace_type": "organization", "sharing_source": "shared_collection", "role": "guest"})"),
              expected);
}

TEST(TranscriptSummary, RequiredFieldsFail)
{
    // The id may be a string or a number, while uuid has to be a string, so uuid 2 fails where id
    // 1 passes. Optional members are still checked when they are sent: a wrong headline,
    // permissions that are no object or one bad collection fail the whole summary.
    const struct {
        const char *json;
        const char *failure;
    } cases[] = {
        {R"({"uuid": "u"})", "Expected String or numeric value"},
        {R"({"id": null, "uuid": "u"})", "Expected String or numeric value"},
        {R"({"id": true, "uuid": "u"})", "Expected String or numeric value"},
        {R"({"id": 1})", "No value for the key"},
        {R"({"id": 1, "uuid": 2})", "Expected a string but found a number"},
        {R"({"id": 1, "uuid": "u", "headline": 3})", "Expected a string but found a number"},
        {R"({"id": 1, "uuid": "u", "effectivePermissions": "x"})", "Expected an object but found a string"},
        {R"({"id": 1, "uuid": "u", "collections": [{"uuid": 1}]})", "Expected a string but found a number"},
    };
    for (const auto &testCase : cases)
        EXPECT_EQ(decodingFailure<TranscriptSummary>(testCase.json), QString::fromUtf8(testCase.failure))
            << testCase.json;
}

TEST(TranscriptSummary, StarredFlag)
{
    // Only true, 1 and their string forms set the star. " 1" is not trimmed, 2 does not count as
    // true, and null or an array gives false without failing the row.
    const struct {
        const char *value;
        bool starred;
    } cases[] = {
        {"true", true},  {"false", false}, {R"("True")", true}, {"1", true},    {R"("1")", true},
        {R"("yes")", false}, {"2", false},  {R"(" 1")", false}, {"null", false}, {"[]", false},
    };
    for (const auto &testCase : cases) {
        // The value is pasted in as raw JSON, so the quotes in a row decide whether a string or a
        // bare literal is sent.
        const QByteArray json = QByteArray(R"({"id": 1, "uuid": "u", "starred": )") + testCase.value + '}';
        EXPECT_EQ(decodeJson<TranscriptSummary>(json).isStarred, testCase.starred) << testCase.value;
    }
    EXPECT_FALSE(decodeReply<TranscriptSummary>(R"({"id": 1, "uuid": "u"})").isStarred);
}

TEST(TranscriptSummary, AccessAndPermissions)
{
    // Workspace type and role alone create no access record, and workspace_uuid is not the
    // spelling that is read. In DecodesAFullRow the type and role do appear, because
    // sharing_source is sent along with them.
    const auto noAccess = decodeReply<TranscriptSummary>(
        R"({"id": 1, "uuid": "u", "workspace_type": "organization", "workspace_uuid": "w", "role": "owner"})");
    EXPECT_FALSE(noAccess.access.has_value());

    const auto summary = decodeReply<TranscriptSummary>(
        R"({"id": 1, "uuid": "u", "workspaceUUID": "w", "effective_permissions": {"edit": "yes", "delete": 0}})");
    ASSERT_TRUE(summary.access.has_value());
    EXPECT_EQ(summary.access->workspaceUUID, QStringLiteral("w"));
    // Permissions are read leniently, "yes" as true and 0 as false. Those not sent must equal the
    // defaults of a fresh record.
    TranscriptEffectivePermissions editOnly;
    editOnly.edit = true;
    EXPECT_EQ(summary.access->effectivePermissions, editOnly);
}

TEST(TranscriptSummary, CollectionsAndDisplayTitle)
{
    // A list that was sent wins even when empty, so the single collection is not copied into it.
    const auto emptyList =
        decodeReply<TranscriptSummary>(R"({"id": 1, "uuid": "u", "collection": {"uuid": "c"}, "collections": []})");
    EXPECT_TRUE(emptyList.collection.has_value());
    EXPECT_TRUE(emptyList.collections.isEmpty());
    EXPECT_EQ(emptyList.displayTitle(), QStringLiteral("Untitled transcript"));
    // Only a missing headline gets the placeholder here. One made of blanks is shown as it is,
    // unlike a collection's displayName(), which trims.
    EXPECT_EQ(decodeReply<TranscriptSummary>(R"({"id": 1, "uuid": "u", "headline": "  "})").displayTitle(),
              QStringLiteral("  "));
}

TEST(TranscriptSummary, ReplacingCollectionsChangesOnlyTheCollections)
{
    const auto summary = decodeReply<TranscriptSummary>(R"({"id": 9, "uuid": "u", "starred": 1, "headline": "H",
        "collection": {"uuid": "old"}, "sharing_source": "workspace"})");

    const TranscriptSummary replaced = summary.replacingCollections({collection("A"), collection("B")});
    // The first entry of the new list also becomes the single collection, so the two stay in step.
    EXPECT_EQ(replaced.collection, collection("A"));
    EXPECT_EQ(replaced.collections, (QList<TranscriptCollection>{collection("A"), collection("B")}));
    // Puts the old collections back and compares whole records. Any other field that equality
    // covers and replacingCollections() failed to carry over would show up here.
    TranscriptSummary restored = replaced;
    restored.collection = summary.collection;
    restored.collections = summary.collections;
    EXPECT_EQ(restored, summary);

    // An empty list clears the single collection too, although the original had one.
    const TranscriptSummary cleared = summary.replacingCollections({});
    EXPECT_FALSE(cleared.collection.has_value());
    EXPECT_TRUE(cleared.collections.isEmpty());
}

TEST(TranscriptDetail, TextUtterancesAndWords)
{
    // text takes formatted_text untrimmed unless it is blank and only then looks at "text", which
    // is why the wrongly typed 5 beside " F " does no harm. An array of utterances is written back
    // as JSON text, while a string is kept as sent, even a blank one that displays nothing. A
    // number, or an array with an element that is no object, leaves no raw text. words is kept
    // only when it is a string, so 3 is dropped.
    const struct {
        const char *json;
        QString text;
        std::optional<QString> utterancesRaw;
        QString displayText;
        std::optional<QString> wordsRaw;
    } cases[] = {
        {R"({"id": 1, "formatted_text": "   ", "text": "Hi"})", QStringLiteral("Hi"), std::nullopt, QString(),
         std::nullopt},
        {R"({"id": 1, "formattedText": " F ", "text": 5})", QStringLiteral(" F "), std::nullopt, QString(), std::nullopt},
        {R"({"id": 1, "utterances": [{"speaker": "A", "text": "Hi", "start": 0}], "words": 3})", QString(),
         QStringLiteral(R"([{"speaker": "A", "text": "Hi", "start": 0}])"), QStringLiteral("A: Hi"), std::nullopt},
        {R"({"id": 1, "utterances": "[{\"speaker\": \"B\", \"text\": \"Yo\"}]", "words": "[]"})", QString(),
         QStringLiteral(R"([{"speaker": "B", "text": "Yo"}])"), QStringLiteral("B: Yo"), QStringLiteral("[]")},
        {R"({"id": 1, "utterances": "  "})", QString(), QStringLiteral("  "), QString(), std::nullopt},
        {R"({"id": 1, "utterances": 12})", QString(), std::nullopt, QString(), std::nullopt},
        {R"({"id": 1, "utterances": [{"speaker": "A"}, 3]})", QString(), std::nullopt, QString(), std::nullopt},
    };
    for (const auto &testCase : cases) {
        const auto detail = decodeReply<TranscriptDetail>(testCase.json);
        EXPECT_EQ(detail.text, testCase.text) << testCase.json;
        EXPECT_EQ(detail.utterancesRaw, testCase.utterancesRaw) << testCase.json;
        // The speaker is shown as sent, "A: Hi", without the "Speaker " prefix that a translation
        // reply adds.
        EXPECT_EQ(detail.utteranceContent().displayText, testCase.displayText) << testCase.json;
        EXPECT_EQ(detail.wordsRaw, testCase.wordsRaw) << testCase.json;
        // No row sends a uuid. It stays empty here, while a summary without one fails.
        EXPECT_EQ(detail.uuid, QString()) << testCase.json;
    }
}

TEST(TranscriptDetail, ChatEntries)
{
    // Inside an entry wrong types are tolerated, each member in its own way. text keeps a
    // fraction, so 2.5 gives "2.5", while role and time cut it off: 3.7 gives "3" and 12.9 gives
    // "12". A role of 1e30, too large for a 64-bit integer, becomes empty, and a time of true
    // counts as not sent.
    const auto detail = decodeReply<TranscriptDetail>(R"({"id": "d", "chat": [
        {"role": "user", "text": 2.5, "time": 12.9},
        {"role": 3.7, "text": null, "time": true},
        {"role": 1e30, "text": "ok", "time": "10:00"}]})");
    // Stops the test before the dereference below if no chat was decoded.
    ASSERT_TRUE(detail.chat.has_value());
    const QList<TranscriptChatEntry> expected{
        {QStringLiteral("user"), QStringLiteral("2.5"), QStringLiteral("12")},
        {QStringLiteral("3"), QString(), std::nullopt},
        {QString(), QStringLiteral("ok"), QStringLiteral("10:00")},
    };
    EXPECT_EQ(*detail.chat, expected);
    EXPECT_FALSE(decodeReply<TranscriptDetail>(R"({"id": "d"})").chat.has_value());
    // The leniency ends at the entry itself: a chat element has to be an object. summary and uuid
    // must be strings when they are sent.
    EXPECT_NE(decodingFailure<TranscriptDetail>(R"({"id": "d", "chat": ["hi"]})"), QStringLiteral("<decoded>"));
    EXPECT_NE(decodingFailure<TranscriptDetail>(R"({"id": "d", "summary": 1})"), QStringLiteral("<decoded>"));
    EXPECT_NE(decodingFailure<TranscriptDetail>(R"({"id": "d", "uuid": 1})"), QStringLiteral("<decoded>"));
}

TEST(TranscriptDetail, DisplayText)
{
    // Blank text counts as none and gives the placeholder; other text is trimmed for display.
    EXPECT_EQ(decodeReply<TranscriptDetail>(R"({"id": 1, "text": " \n "})").displayText(),
              QStringLiteral("No transcript text available yet."));
    EXPECT_EQ(decodeReply<TranscriptDetail>(R"({"id": 1, "text": " Hi\n"})").displayText(), QStringLiteral("Hi"));
}

TEST(TranscriptDetail, ReplacingCollectionsKeepsEverythingElse)
{
    // The replies differ in what has to survive the replacement: utterances as an array beside an
    // empty chat, utterances as JSON text, and a record with nothing but its id.
    const char *fixtures[] = {
        R"({"id": 1, "uuid": "u", "utterances": [{"speaker": "A", "text": "Hi"}], "chat": [], "duration": "60",
            "collection": {"uuid": "old"}, "summary": "S", "created_by_user_uuid": "x", "ownerUserUUID": "o"})",
        R"({"id": 2, "utterances": "[{\"speaker\": \"A\", \"text\": \"Hi\"}]"})",
        R"({"id": 3})",
    };
    for (const char *json : fixtures) {
        const auto detail = decodeReply<TranscriptDetail>(json);
        const TranscriptDetail replaced = detail.replacingCollections({collection("A"), collection("B")});
        EXPECT_EQ(replaced.collection, collection("A")) << json;
        EXPECT_EQ(replaced.collections, (QList<TranscriptCollection>{collection("A"), collection("B")})) << json;
        // With the old collections put back, the copy must equal the original, so each fixture
        // checks the fields it fills and those it leaves at their defaults.
        TranscriptDetail restored = replaced;
        restored.collection = detail.collection;
        restored.collections = detail.collections;
        EXPECT_EQ(restored, detail) << json;
    }
}

} // namespace
