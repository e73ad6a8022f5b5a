/*
 * Pins how replies about collections turn into records: one collection, the list of them, the
 * answer to a change and the answer to assigning a transcript. Each test passes literal JSON
 * either through decodeReply, to compare the resulting fields, or through decodingFailure, where
 * "<decoded>" stands for a reply that did not fail. Most tests are tables with one reply per row,
 * and the row's JSON is streamed into the assertion so that a failing row names itself. The tests
 * share no state and can run in any order.
 */
#include "api/models/collectionmutationresponse.h"
#include "api/models/collectionsresponse.h"
#include "api/models/transcriptcollection.h"
#include "api/models/transcriptcollectionassignmentresponse.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

using namespace quendel;
using quendel::test::collectionWithUuid;
using quendel::test::decodeReply;
using quendel::test::decodingFailure;

namespace {

// Reduces the records to their uuids in list order, so one comparison covers which collections
// arrived and in what sequence. An empty list gives an empty QStringList, which the rows with `{}`
// expect.
QStringList uuidsOf(const QList<TranscriptCollection> &collections)
{
    QStringList uuids;
    for (const auto &collection : collections)
        uuids.append(collection.uuid);
    return uuids;
}

TEST(TranscriptCollection, OnlyAUuidTakesEveryDefault)
{
    const auto collection = decodeReply<TranscriptCollection>(R"({"uuid": "c1"})");
    // Compares the whole record with the helper's, which ties collectionWithUuid to the decoder's
    // defaults. The literal checks that follow pin the defaults themselves, since the two sides
    // could otherwise change together unnoticed.
    EXPECT_EQ(collection, collectionWithUuid("c1"));
    EXPECT_EQ(collection.name, QString());
    EXPECT_EQ(collection.icon, QStringLiteral("fa-folder"));
    EXPECT_EQ(collection.color, QStringLiteral("slate"));
    EXPECT_FALSE(collection.isDefault);
    EXPECT_FALSE(collection.isSharedWithWorkspace);
    // The placeholder comes from displayName() alone; name itself stays empty.
    EXPECT_EQ(collection.displayName(), QStringLiteral("Untitled collection"));
}

TEST(TranscriptCollection, ReadsEveryFieldFromSnakeCaseWire)
{
    TranscriptCollection expected = collectionWithUuid("c1");
    // The key is read as workspaceUUID. The snake_case key workspace_uuid carries a different
    // value in this reply, so the test fails if that spelling ever reaches the field.
    expected.workspaceUUID = QStringLiteral("w1");
    expected.workspaceType = WorkspaceKind::Organization;
    expected.workspaceName = QStringLiteral("Team");
    expected.ownerName = QStringLiteral("Ann");
    expected.belongsToSelectedWorkspace = true;
    expected.isSharedWithWorkspace = true;
    // These flags take words: "off" gives false here and "yes" gives true for
    // is_shared_with_workspace. is_default is narrower, as the next test shows.
    expected.canEdit = false;
    expected.name = QStringLiteral(" Plans ");
    // An icon sent as an empty string stays empty. The "fa-folder" default is for a key that is
    // absent or null.
    expected.icon = QString();
    expected.color = QStringLiteral("red");
    expected.isDefault = true;
    expected.sortOrder = 7;
    // The reply sends milliseconds and the record holds seconds: 1700000000000 / 1000 = 1.7e9.
    expected.createdAt = 1.7e9;
    // A fraction is cut off, not rounded: 3.9 becomes 3. The sort order above is sent as the
    // string "7" and still becomes a number.
    expected.transcriptsCount = 3;

    const auto collection = decodeReply<TranscriptCollection>(R"({
        "uuid": "c1", "workspaceUUID": "w1", "workspace_uuid": "ignored", "workspace_type": "organization",
        "workspace_name": "Team", "owner_user_uuid": "ignored", "owner_name": "Ann",
        "belongs_to_selected_workspace": 1, "is_shared_with_workspace": "yes", "can_edit": "off",
        "name": " Plans ", "icon": "", "color": "red", "is_default": "TRUE", "sort_order": "7",
        "created_at": 1700000000000, "transcripts_count": 3.9, "unknown_key": [1]})");
    EXPECT_EQ(collection, expected);
    // name keeps its surrounding spaces, while displayName() trims them: " Plans " is shown as
    // "Plans".
    EXPECT_EQ(collection.displayName(), QStringLiteral("Plans"));
}

TEST(TranscriptCollection, DefaultFlagAndWorkspaceType)
{
    // is_default accepts true, 1 and "True", but "yes" gives false. The workspace type has three
    // outcomes: absent or null leaves it empty, a known word gives its kind, and anything else,
    // such as "team" or the number 3, gives Unknown without failing the reply.
    const struct {
        const char *json;
        bool isDefault;
        std::optional<WorkspaceKind> workspaceType;
    } cases[] = {
        {R"({"is_default": true})", true, std::nullopt},
        {R"({"is_default": false})", false, std::nullopt},
        {R"({"is_default": 1, "workspace_type": "personal"})", true, WorkspaceKind::Personal},
        {R"({"is_default": "True", "workspace_type": "team"})", true, WorkspaceKind::Unknown},
        {R"({"is_default": "yes", "workspace_type": 3})", false, WorkspaceKind::Unknown},
        {R"({"is_default": 0, "workspace_type": null})", false, std::nullopt},
        {R"({"is_default": null})", false, std::nullopt},
    };
    for (const auto &testCase : cases) {
        const auto collection = decodeReply<TranscriptCollection>(testCase.json);
        EXPECT_EQ(collection.isDefault, testCase.isDefault) << testCase.json;
        EXPECT_EQ(collection.workspaceType, testCase.workspaceType) << testCase.json;
    }
}

TEST(TranscriptCollection, TextFieldsOfAnotherTypeFail)
{
    // Text fields do not convert other types, so a number for uuid fails the record instead of
    // becoming "5". An array as the root fails as well.
    for (const char *json : {R"({"uuid": 5})", R"({"name": true})", R"({"icon": 1})", R"({"color": []})", "[]"})
        EXPECT_NE(decodingFailure<TranscriptCollection>(json), QStringLiteral("<decoded>")) << json;
    // Null counts as absent, so it brings the default back instead of failing like the wrong types
    // above.
    EXPECT_EQ(decodeReply<TranscriptCollection>(R"({"icon": null, "color": null})").icon, QStringLiteral("fa-folder"));
}

TEST(TranscriptCollection, CollectionsThatDifferOnlyInUpdateTimeDiffer)
{
    // Equality covers updatedAt, so two records with the same uuid can still be unequal.
    TranscriptCollection later = collectionWithUuid("c");
    later.updatedAt = 2;
    EXPECT_NE(collectionWithUuid("c"), later);
}

TEST(CollectionsResponse, MergesTopLevelAndEnvelope)
{
    // A top-level list wins over the one in "data", even when it is empty: the second row yields
    // no uuids although the envelope holds A. A null list counts as absent, so the third row takes
    // A from the envelope. The count is the number sent if it can be read, otherwise the length of
    // the list: 7 stays 7 beside a single collection, while "x" gives 1.
    const struct {
        const char *json;
        QStringList uuids;
        qint64 count;
    } cases[] = {
        {R"({"data": {"collections": [{"uuid": "A"}, {"uuid": "B"}]}})", {QStringLiteral("A"), QStringLiteral("B")}, 2},
        {R"({"collections": [], "data": {"collections": [{"uuid": "A"}]}})", {}, 0},
        {R"({"collections": null, "data": {"collections": [{"uuid": "A"}]}})", {QStringLiteral("A")}, 1},
        {R"({"collections": [{"uuid": "A"}], "count": 7})", {QStringLiteral("A")}, 7},
        {R"({"collections": [{"uuid": "A"}], "count": "x"})", {QStringLiteral("A")}, 1},
        {R"({})", {}, 0},
    };
    for (const auto &testCase : cases) {
        const auto response = decodeReply<CollectionsResponse>(testCase.json);
        EXPECT_EQ(uuidsOf(response.collections), testCase.uuids) << testCase.json;
        EXPECT_EQ(response.count, testCase.count) << testCase.json;
    }
    EXPECT_EQ(decodeReply<CollectionsResponse>(R"({"total_transcripts_count": "12"})").totalTranscriptsCount, 12);
}

TEST(CollectionsResponse, BrokenPartsFailTheReply)
{
    // The first three rows carry a good top-level list and still fail, so the envelope is checked
    // even when its list is not needed. One bad element, a numeric uuid or a null, fails the whole
    // reply; it is not skipped.
    const char *broken[] = {
        R"({"collections": [{"uuid": "A"}], "data": 5})",
        R"({"collections": [{"uuid": "A"}], "data": {"collections": {}}})",
        R"({"collections": [{"uuid": "A"}], "data": {"active_collection": 3}})",
        R"({"collections": [{"uuid": "A"}, {"uuid": 2}]})",
        R"({"collections": [{"uuid": "A"}, null]})",
        R"({"collections": "A"})",
    };
    for (const char *json : broken)
        EXPECT_NE(decodingFailure<CollectionsResponse>(json), QStringLiteral("<decoded>")) << json;
}

TEST(CollectionMutationResponse, ReadsTheCollectionUuidInTwoSpellingsOnly)
{
    // collection_uuid and collectionUuid are read, collectionUUID is not. A numeric uuid becomes
    // text, 42 giving "42". created is true for the JSON value true only; "true" and 1 both give
    // false.
    const struct {
        const char *json;
        std::optional<QString> collectionUUID;
        bool created;
    } cases[] = {
        {R"({"collection_uuid": "u", "created": true})", QStringLiteral("u"), true},
        {R"({"collectionUuid": 42, "created": "true"})", QStringLiteral("42"), false},
        {R"({"collectionUUID": "u", "created": 1})", std::nullopt, false},
    };
    for (const auto &testCase : cases) {
        const auto response = decodeReply<CollectionMutationResponse>(testCase.json);
        EXPECT_EQ(response.collectionUUID, testCase.collectionUUID) << testCase.json;
        EXPECT_EQ(response.created, testCase.created) << testCase.json;
        // No row sends these two members, so both must show their defaults.
        EXPECT_FALSE(response.updated);
        EXPECT_EQ(response.count, 0);
    }
}

TEST(TranscriptCollectionAssignmentResponse, FallsBackToTheSingleCollection)
{
    // The single collection fills the list only when "collections" is absent. An empty list that
    // was sent stays empty, and a list holding B is kept as sent, with the single collection still
    // present beside it.
    const struct {
        const char *json;
        bool hasCollection;
        QStringList uuids;
    } cases[] = {
        {R"({"collection": {"uuid": "A"}})", true, {QStringLiteral("A")}},
        {R"({"collection": {"uuid": "A"}, "collections": []})", true, {}},
        {R"({"collection": {"uuid": "A"}, "collections": [{"uuid": "B"}]})", true, {QStringLiteral("B")}},
        {R"({})", false, {}},
    };
    for (const auto &testCase : cases) {
        const auto response = decodeReply<TranscriptCollectionAssignmentResponse>(testCase.json);
        EXPECT_EQ(response.collection.has_value(), testCase.hasCollection) << testCase.json;
        EXPECT_EQ(uuidsOf(response.collections), testCase.uuids) << testCase.json;
    }
    EXPECT_EQ(decodeReply<TranscriptCollectionAssignmentResponse>(R"({"collection_badge_html": "<b>x</b>"})")
                  .collectionBadgeHTML,
              QStringLiteral("<b>x</b>"));
    // Both members may be left out, but a wrong type in either fails the reply.
    for (const char *json : {R"({"collection": "A"})", R"({"collection_badge_html": 1})"})
        EXPECT_NE(decodingFailure<TranscriptCollectionAssignmentResponse>(json), QStringLiteral("<decoded>")) << json;
}

} // namespace
