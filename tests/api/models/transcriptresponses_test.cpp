#include "api/models/transcriptactionresult.h"
#include "api/models/transcriptdetailresponse.h"
#include "api/models/transcriptlistresponse.h"
#include "api/models/transcriptsearchresponse.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

using namespace quendel;
using quendel::test::collectionWithUuid;
using quendel::test::decodeReply;
using quendel::test::decodingFailure;

namespace {

QStringList recordIdsOf(const QList<TranscriptSummary> &transcripts)
{
    QStringList ids;
    for (const auto &transcript : transcripts)
        ids.append(transcript.recordId);
    return ids;
}

TEST(TranscriptListResponse, ReadsTheEnvelopeBesideTopLevelFields)
{
    const auto response = decodeReply<TranscriptListResponse>(R"({
        "data": {"transcripts": [{"id": 5, "uuid": "t5"}], "active_collection": {"uuid": "c"}},
        "has_more": true, "count": "12"})");
    EXPECT_EQ(recordIdsOf(response.transcripts), QStringList{QStringLiteral("5")});
    EXPECT_EQ(response.activeCollection, collectionWithUuid("c"));
    EXPECT_EQ(response.hasMore, true);
    EXPECT_EQ(response.count, 12);
    EXPECT_FALSE(response.code.has_value());
}

TEST(TranscriptListResponse, TopLevelWinsFieldByField)
{
    const struct {
        const char *json;
        QStringList recordIds;
        std::optional<QString> activeCollection;
    } cases[] = {
        {R"({"transcripts": [], "data": {"transcripts": [{"id": 1, "uuid": "a"}]}})", {}, std::nullopt},
        {R"({"transcripts": null, "data": {"transcripts": [{"id": 1, "uuid": "a"}]}})", {QStringLiteral("1")},
         std::nullopt},
        {R"({"active_collection": null, "data": {"activeCollection": {"uuid": "env"}}})", {}, QStringLiteral("env")},
        {R"({"activeCollection": {"uuid": "top"}, "data": {"activeCollection": {"uuid": "env"}}})", {},
         QStringLiteral("top")},
        {R"({})", {}, std::nullopt},
    };
    for (const auto &testCase : cases) {
        const auto response = decodeReply<TranscriptListResponse>(testCase.json);
        EXPECT_EQ(recordIdsOf(response.transcripts), testCase.recordIds) << testCase.json;
        EXPECT_EQ(response.activeCollection ? std::optional<QString>(response.activeCollection->uuid) : std::nullopt,
                  testCase.activeCollection)
            << testCase.json;
    }
}

TEST(TranscriptListResponse, LenientAndStrictFields)
{
    EXPECT_EQ(decodeReply<TranscriptListResponse>(R"({"code": "200"})").code, 200);
    const auto badCode = decodeReply<TranscriptListResponse>(R"({"code": "abc", "sort": "desc"})");
    EXPECT_FALSE(badCode.code.has_value());
    EXPECT_EQ(badCode.sort, QStringLiteral("desc"));

    const char *broken[] = {
        R"({"transcripts": [{"id": 1, "uuid": "a"}], "data": []})",
        R"({"has_more": "true"})",
        R"({"sort": 1})",
        R"({"transcripts": [{"id": 1}]})",
        R"({"data": {"transcripts": [{"uuid": "a"}]}})",
    };
    for (const char *json : broken)
        EXPECT_NE(decodingFailure<TranscriptListResponse>(json), QStringLiteral("<decoded>")) << json;
}

TEST(TranscriptDetailResponse, FoldsTheTopLevelCollectionIntoATranscriptWithoutOne)
{
    const auto folded = decodeReply<TranscriptDetailResponse>(
        R"({"code": 200, "transcript": {"id": 1, "collections": [{"uuid": "x"}]}, "collection": {"uuid": "c"}})");
    ASSERT_TRUE(folded.transcript.has_value());
    EXPECT_EQ(folded.transcript->collection, collectionWithUuid("c"));
    EXPECT_EQ(folded.transcript->collections, QList<TranscriptCollection>{collectionWithUuid("c")});

    const auto kept = decodeReply<TranscriptDetailResponse>(
        R"({"transcript": {"id": 1, "collection": {"uuid": "own"}}, "collection": {"uuid": "c"}})");
    EXPECT_EQ(kept.transcript->collection, collectionWithUuid("own"));
    EXPECT_EQ(kept.transcript->collections, QList<TranscriptCollection>{collectionWithUuid("own")});

    EXPECT_FALSE(decodeReply<TranscriptDetailResponse>(R"({"transcript": null, "collection": {"uuid": "c"}})")
                     .transcript.has_value());
    for (const char *json : {R"({"collection": "x"})", R"({"transcript": {"id": 1}, "collection": "x"})",
                             R"({"transcript": {}})"})
        EXPECT_NE(decodingFailure<TranscriptDetailResponse>(json), QStringLiteral("<decoded>")) << json;
}

TEST(TranscriptSearchResponse, HitsWithAndWithoutDocuments)
{
    EXPECT_TRUE(decodeReply<TranscriptSearchResponse>(R"({"hits": []})").hits.isEmpty());
    const auto response = decodeReply<TranscriptSearchResponse>(
        R"({"hits": [{}, {"document": null}, {"document": {"id": 3, "uuid": "c"}}]})");
    EXPECT_EQ(response.hits.size(), 3);
    EXPECT_EQ(recordIdsOf(response.documents()), QStringList{QStringLiteral("3")});
    for (const char *json : {R"({})", R"({"hits": null})", R"({"hits": [{"document": 1}]})"})
        EXPECT_NE(decodingFailure<TranscriptSearchResponse>(json), QStringLiteral("<decoded>")) << json;
}

TEST(TranscriptActionResult, StrictFields)
{
    const auto empty = decodeReply<TranscriptActionResult>("{}");
    EXPECT_FALSE(empty.removed || empty.trashed || empty.transcriptUUID || empty.deletedAt || empty.purgeAfter);
    const auto result = TranscriptActionResult::fromEmptySuccessBody();
    EXPECT_FALSE(result.removed || result.trashed || result.transcriptUUID || result.deletedAt || result.purgeAfter);

    EXPECT_EQ(decodeReply<TranscriptActionResult>(R"({"trashed": true})").trashed, true);
    EXPECT_FALSE(decodeReply<TranscriptActionResult>(R"({"transcript_uuid": "u"})").transcriptUUID.has_value());
    EXPECT_EQ(decodeReply<TranscriptActionResult>(R"({"transcriptUUID": "u"})").transcriptUUID, QStringLiteral("u"));
    EXPECT_EQ(decodeReply<TranscriptActionResult>(R"({"purge_after": 1.5})").purgeAfter, 1.5);
    for (const char *json : {R"({"deleted_at": "2024-05-01"})", R"({"trashed": 1})", R"({"removed": "true"})"})
        EXPECT_NE(decodingFailure<TranscriptActionResult>(json), QStringLiteral("<decoded>")) << json;
}

} // namespace
