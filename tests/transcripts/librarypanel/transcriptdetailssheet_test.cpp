// The transcript details sheet: values from the full record with the list row as fallback, the
// durations and counts, the access rows, and the dividers between rows.

#include "api/json/jsonparser.h"
#include "transcripts/librarypanel/transcriptdetailssheet.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendel {
namespace {

using nlohmann::json;

TranscriptSummary summary(const json &extra = json::object())
{
    json row = {{"id", 7},          {"uuid", "t-7"},     {"file_id", "f-7"}, {"source", "phone_call"},
                {"headline", "Sync"}, {"created_at", 1'765'000'000}, {"starred", true}};
    row.update(extra);
    return decodeJson<TranscriptSummary>(QByteArray::fromStdString(row.dump()));
}

TranscriptDetail detail(const json &extra = json::object())
{
    json record = {{"id", 7}, {"uuid", "t-7"}, {"headline", "Sync (full)"}, {"source", "ABC"}, {"text", "one two\tthree\nfour"}};
    record.update(extra);
    return decodeJson<TranscriptDetail>(QByteArray::fromStdString(record.dump()));
}

QString value(const QList<TranscriptDetailsRow> &rows, const QString &label)
{
    for (const TranscriptDetailsRow &row : rows)
        if (row.label == label)
            return row.value;
    return QStringLiteral("<missing>");
}

TEST(TranscriptDetailsSheet, WithoutTheFullRecordItsValuesAreUnavailable)
{
    const auto rows = TranscriptDetailsSheet::rows(summary(), std::nullopt);
    ASSERT_EQ(rows.size(), 12);
    for (const char *label : {"Length", "Word count", "Speaker count", "Chat messages"})
        EXPECT_EQ(value(rows, QString::fromLatin1(label)), QStringLiteral("Unavailable")) << label;
    EXPECT_EQ(value(rows, QStringLiteral("Title")), QStringLiteral("Sync"));
    EXPECT_EQ(value(rows, QStringLiteral("Source")), QStringLiteral("Phone Call"));
    EXPECT_EQ(value(rows, QStringLiteral("Starred")), QStringLiteral("Yes"));
    EXPECT_EQ(value(rows, QStringLiteral("Record ID")), QStringLiteral("7"));
    EXPECT_EQ(value(rows, QStringLiteral("Collection")), QStringLiteral("No collection"));
}

TEST(TranscriptDetailsSheet, FullRecordValues)
{
    const json utterances = json::array({{{"speaker", "Ana"}, {"text", "Hi"}},
                                         {{"speaker", " ana "}, {"text", "Again"}},
                                         {{"speaker", "Bo"}, {"text", "Yes"}},
                                         {{"speaker", "  "}, {"text", "?"}}});
    const auto rows = TranscriptDetailsSheet::rows(
        summary(), detail({{"duration", 5025}, {"uuid", " "}, {"utterances", utterances}, {"chat", json::array()}}));
    EXPECT_EQ(value(rows, QStringLiteral("Title")), QStringLiteral("Sync (full)"));
    EXPECT_EQ(value(rows, QStringLiteral("Length")), QStringLiteral("1:23:45"));
    EXPECT_EQ(value(rows, QStringLiteral("Source")), QStringLiteral("Abc"));
    EXPECT_EQ(value(rows, QStringLiteral("Transcript UUID")), QStringLiteral("t-7")) << "a blank uuid falls back";
    EXPECT_EQ(value(rows, QStringLiteral("Word count")), QStringLiteral("4"));
    EXPECT_EQ(value(rows, QStringLiteral("Speaker count")), QStringLiteral("2"));
    EXPECT_EQ(value(rows, QStringLiteral("Chat messages")), QStringLiteral("0"));
    EXPECT_EQ(value(rows, QStringLiteral("Starred")), QStringLiteral("No")) << "the full record's flag wins";
}

TEST(TranscriptDetailsSheet, Durations)
{
    const std::pair<qint64, const char *> cases[] = {
        {59, "00:59"}, {3599, "59:59"}, {3600, "1:00:00"}, {5025, "1:23:45"}, {-5, "00:00"}, {360000, "100:00:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(TranscriptDetailsSheet::formatTranscriptDuration(seconds), QString::fromLatin1(text)) << seconds;
    EXPECT_EQ(value(TranscriptDetailsSheet::rows(summary(), detail({{"duration", 0}})), QStringLiteral("Length")),
              QStringLiteral("Unavailable"));
}

TEST(TranscriptDetailsSheet, AccessRows)
{
    struct Case {
        const char *name;
        json access;
        const char *workspace;
        const char *accessText;
    };
    const Case cases[] = {
        {"shared collection wins over the name",
         {{"sharingSource", "shared_collection"}, {"workspaceName", "Acme"}, {"workspaceType", "organization"}},
         "Shared personal", "View only"},
        {"named team workspace, admin who may edit",
         {{"workspaceName", " Acme "}, {"role", "admin"}, {"effectivePermissions", {{"edit", true}}}}, "Acme",
         "Admin · Can edit"},
        {"organization without a name", {{"workspaceType", "organization"}, {"ownerUserUUID", "u-1"}},
         "Organization Workspace", "View only"},
        {"personal", {{"workspaceUUID", "p-1"}, {"workspaceType", "personal"}, {"creatorDisplayName", "Ana"}}, "Personal Workspace", "View only"},
    };
    for (const Case &c : cases) {
        const auto rows = TranscriptDetailsSheet::rows(summary(c.access), std::nullopt);
        ASSERT_EQ(rows.size(), 16) << c.name;
        EXPECT_EQ(value(rows, QStringLiteral("Workspace")), QString::fromUtf8(c.workspace)) << c.name;
        EXPECT_EQ(value(rows, QStringLiteral("Access")), QString::fromUtf8(c.accessText)) << c.name;
    }
}

TEST(TranscriptDetailsSheet, NoDividerAfterTheLastRow)
{
    TranscriptDetailsSheet sheet(nullptr, summary(), std::nullopt, true, QStringLiteral("Could not load."));
    EXPECT_EQ(sheet.valueLabels().size(), 12);
    EXPECT_EQ(sheet.dividerCount(), 11);
    EXPECT_FALSE(sheet.errorLabel()->isHidden());
    EXPECT_FALSE(sheet.loadingLabel()->parentWidget()->isHidden());

    sheet.update(detail({{"duration", 59}}), false, std::nullopt);
    EXPECT_EQ(sheet.valueLabels().size(), 12);
    EXPECT_EQ(sheet.dividerCount(), 11) << "rebuilt rows replace the old ones";
    EXPECT_EQ(sheet.valueLabels()[2]->text(), QStringLiteral("00:59"));
    EXPECT_TRUE(sheet.errorLabel()->isHidden());
    EXPECT_TRUE(sheet.loadingLabel()->parentWidget()->isHidden());
}

} // namespace
} // namespace quendel
