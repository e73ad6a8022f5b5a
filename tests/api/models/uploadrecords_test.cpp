#include "api/apierror.h"
#include "api/json/json.h"
#include "api/models/emptyresponse.h"
#include "api/models/multipartuploadinitresponse.h"
#include "api/models/multipartuploadpart.h"
#include "api/models/multipartuploadparturlresponse.h"
#include "modeltestsupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quendel;
using quendel::test::decodeReply;

namespace {

std::optional<QString> text(const char *value)
{
    return QString::fromUtf8(value);
}

TEST(MultipartUploadParts, SplitsTheFileIntoNumberedParts)
{
    const struct {
        qint64 fileSize;
        qint64 partSize;
        QList<MultipartUploadPart> expected;
    } cases[] = {
        {15, 5, {{1, 0, 5}, {2, 5, 5}, {3, 10, 5}}},
        {16, 5, {{1, 0, 5}, {2, 5, 5}, {3, 10, 5}, {4, 15, 1}}},
        {4, 5, {{1, 0, 4}}},
        {0, 5, {}},
        {5'000'000'000, 4'000'000'000, {{1, 0, 4'000'000'000}, {2, 4'000'000'000, 1'000'000'000}}},
    };
    for (const auto &testCase : cases) {
        EXPECT_EQ(multipartUploadParts(testCase.fileSize, testCase.partSize), testCase.expected)
            << testCase.fileSize << " / " << testCase.partSize;
    }
    EXPECT_EQ(multipartUploadParts(10'000, 1).size(), 10'000);
}

TEST(MultipartUploadParts, AnUnusablePartSizeIsAnInvalidResponse)
{
    const struct {
        qint64 fileSize;
        qint64 partSize;
    } cases[] = {
        {15, 0},
        {15, -5},
        {10'001, 1},
        {100'000'000, 1},
        {std::numeric_limits<qint64>::max(), 2},
    };
    for (const auto &testCase : cases) {
        try {
            multipartUploadParts(testCase.fileSize, testCase.partSize);
            ADD_FAILURE() << "no error for " << testCase.fileSize << " / " << testCase.partSize;
        } catch (const APIError &error) {
            EXPECT_EQ(error.kind(), APIError::Kind::InvalidResponse);
        }
    }
}

TEST(MultipartUploadInitResponse, ReadsFieldsStrictlyUnderKeyConversion)
{
    const auto full = decodeReply<MultipartUploadInitResponse>(
        R"({"upload_id":"U-1","part_size":5242880,"upload_type":"multipart","url":"https://store.example/put?sig=x",
            "method":"put","expires_in":900,"workspaceUUID":"W-1","collectionUUID":"C-1","data_region":"eu"})");
    EXPECT_EQ(full.uploadId, text("U-1"));
    EXPECT_EQ(full.partSize, 5242880);
    EXPECT_EQ(full.uploadType, text("multipart"));
    EXPECT_EQ(full.url, QUrl(QStringLiteral("https://store.example/put?sig=x")));
    EXPECT_EQ(full.method, text("put"));
    EXPECT_EQ(full.expiresIn, 900);
    EXPECT_EQ(full.workspaceUUID, text("W-1"));
    EXPECT_EQ(full.collectionUUID, text("C-1"));
    EXPECT_EQ(full.dataRegion, text("eu"));

    EXPECT_EQ(decodeReply<MultipartUploadInitResponse>(R"({"uploadId":"U-2"})").uploadId, text("U-2"));
    const auto snakeWorkspace =
        decodeReply<MultipartUploadInitResponse>(R"({"workspace_uuid":"W-1","collection_uuid":"C-1"})");
    EXPECT_EQ(snakeWorkspace.workspaceUUID, std::nullopt);
    EXPECT_EQ(snakeWorkspace.collectionUUID, std::nullopt);

    const auto empty = decodeReply<MultipartUploadInitResponse>(R"({"upload_id":null,"url":null})");
    EXPECT_EQ(empty.uploadId, std::nullopt);
    EXPECT_EQ(empty.partSize, std::nullopt);
    EXPECT_EQ(empty.url, std::nullopt);

    for (const char *json : {
             R"({"part_size":"5242880"})",
             R"({"part_size":5242880.5})",
             R"({"expires_in":"900"})",
             R"({"upload_id":7})",
             R"({"url":"https://exa mple.com/x"})",
             R"({"url":""})",
             R"({"url":42})",
         }) {
        EXPECT_THROW(decodeReply<MultipartUploadInitResponse>(json), DecodingError) << json;
    }
}

TEST(MultipartUploadPartURLResponse, RequiresAUsableUrl)
{
    EXPECT_EQ(decodeReply<MultipartUploadPartURLResponse>(R"({"url":"https://store.example/p1?sig=x"})").url,
              QUrl(QStringLiteral("https://store.example/p1?sig=x")));
    for (const char *json : {"{}", R"({"url":null})", R"({"url":5})", R"({"url":""})"})
        EXPECT_THROW(decodeReply<MultipartUploadPartURLResponse>(json), DecodingError) << json;
}

TEST(EmptyResponse, AcceptsAnyJsonValue)
{
    for (const char *json : {"{}", R"({"ok":true,"data":{}})", "[]", "[1,2]", "42", "null"})
        EXPECT_NO_THROW(decodeReply<EmptyResponse>(json)) << json;
}

} // namespace
