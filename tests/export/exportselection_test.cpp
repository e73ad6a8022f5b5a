// The export selection kept to resume: its local form and what reads back.

#include "export/exportselection.h"
#include "export/exportstoragekeys.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(ExportSelectionTest, AKeptSelectionReadsBackForItsAccountAndWorkspaceOnly)
{
    QTemporaryDir folder;
    // The file lives in a temporary folder, so the user's own settings are not touched. The folder
    // is declared first and thus removed only after the settings object has been destroyed.
    QSettings settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const ExportSelection selection{QStringLiteral("t-1"), QStringLiteral("Weekly sync"), QStringLiteral("summary"),
                                    QStringLiteral("de"), TranscriptExportDestination::Notion};
    EXPECT_EQ(selection.id(), QStringLiteral("t-1summarydenotion"));
    // The account and the workspace are part of the key. That is why the lookup for "team-1" below
    // finds nothing, though the account is the same.
    settings.setValue(exportResumeKey(QStringLiteral("u-1"), QStringLiteral("personal")), selection.toLocalJson());

    EXPECT_EQ(loadResumableExportSelection(QStringLiteral("u-1"), QStringLiteral("personal"), settings), selection);
    EXPECT_FALSE(loadResumableExportSelection(QStringLiteral("u-1"), QStringLiteral("team-1"), settings));
    EXPECT_TRUE(settings.contains(QStringLiteral("quendel.export.resume.u-1.personal"))) << "reading keeps the entry";
}

TEST(ExportSelectionTest, ASelectionWithAMissingOrMistypedFieldDoesNotRead)
{
    // In order: no transcript id, a null title, a number as content type, a destination in upper
    // case, an array, and text that is not JSON.
    const char *unreadable[] = {
        R"({"title":"T","contentType":"summary","language":"default","destination":"pdf"})",
        R"({"transcriptUUID":"t","title":null,"contentType":"summary","language":"default","destination":"pdf"})",
        R"({"transcriptUUID":"t","title":"T","contentType":3,"language":"default","destination":"pdf"})",
        R"({"transcriptUUID":"t","title":"T","contentType":"summary","language":"default","destination":"PDF"})",
        R"(["not an object"])",
        "not json",
    };
    for (const char *json : unreadable)
        EXPECT_FALSE(ExportSelection::fromLocalJson(json)) << json;
    // An unknown extra field is ignored. This is also the counterpart to the cases above: with its
    // fields whole, the same record does read.
    EXPECT_TRUE(ExportSelection::fromLocalJson(
        R"({"transcriptUUID":"t","title":"T","contentType":"summary","language":"default","destination":"pdf","x":1})"));
}

} // namespace
} // namespace quendel
