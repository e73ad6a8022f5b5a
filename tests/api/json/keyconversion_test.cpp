/*
 * Checks the key conversion in both directions, and that wireKeyMatches agrees with it.
 */
#include "api/json/json.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

struct FromSnakeCaseCase {
    const char *wireKey;
    const char *converted;
};

// Underscores at either end stay, those between words go. A key with an inner underscore is
// recased word by word, so CREATED_AT gives createdAt, while createdAt has none and passes
// unchanged. The empty word in __a__b__ vanishes, giving __aB__.
TEST(KeyConversion, ConvertsWireKeysFromSnakeCase)
{
    const FromSnakeCaseCase cases[] = {
        {"created_at", "createdAt"},
        {"createdAt", "createdAt"},
        {"CREATED_AT", "createdAt"},
        {"workspace_uuid", "workspaceUuid"},
        {"_created_at_", "_createdAt_"},
        {"__a__b__", "__aB__"},
        {"plan", "plan"},
        {"aiUsed", "aiUsed"},
        {"_id", "_id"},
        {"a_b_c", "aBC"},
        {"é_été", "éÉté"},
    };
    for (const auto &testCase : cases) {
        const QString wireKey = QString::fromUtf8(testCase.wireKey);
        EXPECT_EQ(convertFromSnakeCase(wireKey), QString::fromUtf8(testCase.converted)) << testCase.wireKey;
        // The QString and UTF-8 overloads must agree, accented letters included.
        EXPECT_EQ(convertFromSnakeCase(std::string_view(testCase.wireKey)), testCase.converted) << testCase.wireKey;
        EXPECT_TRUE(wireKeyMatches(testCase.wireKey, testCase.converted)) << testCase.wireKey;
    }
}

TEST(KeyConversion, MatchesOnlyTheConvertedSpelling)
{
    // workspace_uuid converts to workspaceUuid, and case counts in the comparison.
    EXPECT_FALSE(wireKeyMatches("workspace_uuid", "workspaceUUID"));
    EXPECT_TRUE(wireKeyMatches("workspaceUUID", "workspaceUUID"));
    // The wire key is converted but the key string is not, so created_at fails to match even
    // itself.
    EXPECT_FALSE(wireKeyMatches("created_at", "created_at"));
    EXPECT_FALSE(wireKeyMatches("created_at", "createdA"));
    EXPECT_FALSE(wireKeyMatches("created_at", "createdAtX"));
    EXPECT_FALSE(wireKeyMatches("_created_at", "createdAt"));
    EXPECT_FALSE(wireKeyMatches("plan", "Plan"));
}

TEST(KeyConversion, ConvertsKeyStringsToSnakeCase)
{
    // A run of capitals is one word, but its last capital starts a new one when a small letter
    // follows: UUIDString splits into uuid and string, transcriptIDs into transcript, i and ds.
    const std::pair<const char *, const char *> cases[] = {
        {"workspaceUUID", "workspace_uuid"},
        {"collectionUuid", "collection_uuid"},
        {"createdAt", "created_at"},
        {"bundle_id", "bundle_id"},
        {"plan", "plan"},
        {"UUIDString", "uuid_string"},
        {"transcriptIDs", "transcript_i_ds"},
        {"calendarEventId", "calendar_event_id"},
    };
    for (const auto &[keyString, wireKey] : cases) {
        EXPECT_EQ(convertToSnakeCase(std::string_view(keyString)), wireKey) << keyString;
        EXPECT_EQ(convertToSnakeCase(QString::fromUtf8(keyString)), QString::fromUtf8(wireKey)) << keyString;
    }
}

} // namespace
