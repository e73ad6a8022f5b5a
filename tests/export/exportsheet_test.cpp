// The export sheet's start-up, its settings entries and resume, and its primary button.

#include "exportsheetfixture.h"

#include "export/exportstoragekeys.h"
#include "standin/gate.h"

namespace quendel::test {
namespace {

using standin::Gate;
using standin::Reply;

// Adds to the shared sheet fixture a way to prepare the export that an earlier sheet would have
// left in the settings.
class ExportSheetStateTest : public ExportSheetTest {
protected:
    // The record matches the fixture's summary selection, so it belongs under pendingKey. Both ids
    // are empty, so a sheet that resumes it has to send the export request again.
    PendingExport storedPending(TranscriptExportDestination destination, const QString &requestId = QStringLiteral("R-1")) const
    {
        return PendingExport{ExportSubmission{QStringLiteral("macos"), summary.transcriptUUID, destination, summary.contentType,
                                              summary.language, requestId},
                             std::nullopt, std::nullopt};
    }
};

TEST_F(ExportSheetStateTest, KeysAreTheAccountsEMailWithoutUuidAndTheTeamWorkspacesUuid)
{
    openSheet(summary);
    EXPECT_EQ(sheet->resumeKey(), resumeKey);
    EXPECT_EQ(sheet->persistenceKey(), pendingKey);
    EXPECT_EQ(sheet->contextKey(), client->cacheScopeKey());

    // The change takes effect with the next sheet. Its two keys then carry "W-9" where the
    // personal workspace's word stood.
    context.organization = QStringLiteral("W-9");
    openSheet(summary);
    EXPECT_EQ(sheet->resumeKey(), QStringLiteral("quendel.export.resume.a.b@x.org.W-9"));
    EXPECT_EQ(sheet->persistenceKey(), QStringLiteral("quendel.export.a.b@x.org.W-9.T.summary.default"));

    // Once the profile has a uuid, that is used in place of the e-mail address.
    server.on("GET", "/v1/user", Reply::json(200, {{"email", "a.b@x.org"}, {"uuid", "U-1"}}));
    openSheet(summary);
    EXPECT_EQ(sheet->resumeKey(), QStringLiteral("quendel.export.resume.U-1.W-9"));
}

TEST_F(ExportSheetStateTest, AStoredExportResumesWithoutAPressInItsOwnDestinationAndRepeatsItsRequestId)
{
    // The entry has to be there before the sheet opens, because it is read during start-up.
    settings->setValue(pendingKey, storedPending(TranscriptExportDestination::Pdf).toLocalJson());

    openSheet(summary);
    EXPECT_EQ(sheet->destination(), TranscriptExportDestination::Pdf) << "the sheet was opened for Markdown";
    ASSERT_TRUE(server.waitForRequests(3));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/v1/transcript/{id}/export") == 1; }));
    // "R-1" and "pdf" can come only from the stored entry: the sheet was opened for another
    // destination, and a new export would not carry this request id.
    const nlohmann::json body = server.requests("POST", "/v1/transcript/{id}/export").first().jsonBody();
    EXPECT_EQ(body["request_id"], "R-1");
    EXPECT_EQ(body["destination"], "pdf");
    ASSERT_TRUE(driveUntil([&] { return sheet->result().has_value(); }));
    // The entry goes once there is a result, so opening the sheet again does not repeat the
    // export.
    EXPECT_FALSE(settings->contains(pendingKey));
}

TEST_F(ExportSheetStateTest, UnreadableStoredDataIsLeftInPlaceAndNothingRuns)
{
    // This is valid JSON, but most of the submission's fields are missing and the destination is
    // unknown, so it does not read as a pending export.
    settings->setValue(pendingKey, QByteArray(R"({"submission":{"destination":"dropbox"}})"));
    openSheet(summary);
    // The connections request shows that start-up got past the profile. Without this wait, finding
    // no export request below would prove little.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/v1/export/connections") == 1; }));
    EXPECT_FALSE(sheet->pending());
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_EQ(count("POST", "/v1/transcript/{id}/export"), 0);
    EXPECT_TRUE(settings->contains(pendingKey));
    EXPECT_EQ(sheet->primaryTitle(), QStringLiteral("Export"));
    EXPECT_TRUE(sheet->canPerformPrimaryAction());
}

TEST_F(ExportSheetStateTest, AFailedProfileEndsStartUpWithItsErrorAndLeavesOnlyClosing)
{
    settings->setValue(pendingKey, storedPending(TranscriptExportDestination::Pdf).toLocalJson());
    server.on("GET", "/v1/user", Reply::json(500, {{"message", "Profile unavailable"}}));

    openSheet(summary);
    EXPECT_TRUE(sheet->messageIsError());
    EXPECT_EQ(sheet->message(), QStringLiteral("Profile unavailable"));
    EXPECT_FALSE(sheet->panelInputs().isInitializing);
    EXPECT_FALSE(sheet->canPerformPrimaryAction());
    // The key is built from the profile, so without one it stays empty and the entry stored above
    // cannot be looked up.
    EXPECT_TRUE(sheet->persistenceKey().isEmpty());
    EXPECT_FALSE(sheet->pending()) << "the stored export was not read";
    // That a request is not sent can only be observed by giving it time to appear.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(count("GET", "/v1/export/connections"), 0);
    EXPECT_EQ(count("POST", "/v1/transcript/{id}/export"), 0);
    // Calls the action directly, past the disabled button, to check that the sheet itself refuses
    // to start an export without its keys.
    sheet->performPrimaryAction();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(count("POST", "/v1/transcript/{id}/export"), 0);
}

TEST_F(ExportSheetStateTest, AWorkspaceChangeWhileTheProfileLoadsShowsTheCancellation)
{
    // The gate holds the profile answer, so the workspace changes while that request is certainly
    // under way.
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/user", Reply::json(200, {{"email", "a.b@x.org"}}).heldBy(gate));
    // The sheet is created here rather than through openSheet, because the test has to act before
    // start-up ends and then wait for isPrepared() itself.
    sheet = new TranscriptExportSheet(*client, summary, services());
    sheet->show();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    context.organization = QStringLiteral("W-2");
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return sheet->isPrepared(); }));
    EXPECT_TRUE(sheet->messageIsError());
    EXPECT_EQ(sheet->message(), QStringLiteral("The operation was cancelled."));
    EXPECT_TRUE(sheet->persistenceKey().isEmpty());
}

TEST_F(ExportSheetStateTest, OnlyTheLastSavedExportIsOfferedAndFinishingAnyRemovesTheOffer)
{
    // Another transcript gives this export a pending key of its own, but both exports share the
    // one resume key of their account and workspace.
    ExportSelection other = summary;
    other.transcriptUUID = QStringLiteral("U");
    other.title = QStringLiteral("Other");
    settings->setValue(pendingKey, storedPending(TranscriptExportDestination::Pdf).toLocalJson());

    // The second sheet's export is kept while its first request waits.
    auto gate = std::make_shared<Gate>();
    // Only the first export request is held. The pending export and the offer are written before
    // its answer arrives, which is what the check on the offer relies on.
    server.once("POST", "/v1/transcript/{id}/export", Reply::json(200, {{"job_id", "never"}}).heldBy(gate));
    openSheet(other);
    sheet->performPrimaryAction();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    ExportSelection offered = other;
    offered.destination = TranscriptExportDestination::Markdown;
    EXPECT_EQ(loadResumableExportSelection(QStringLiteral("a.b@x.org"), QStringLiteral("personal"), *settings), offered);
    // Closing comes before the release, so the held answer reaches a sheet that has already been
    // dismissed and the kept export stays in the settings.
    sheet->reject();
    gate->release();

    // Finishing the first one removes the offer, though the other export is still kept.
    openSheet(summary);
    ASSERT_TRUE(driveUntil([&] { return sheet->result().has_value(); }));
    // The offer described the other transcript, yet it goes when this one finishes, since there is
    // a single resume entry. Only the pending entry under "U" remains.
    EXPECT_FALSE(settings->contains(resumeKey));
    EXPECT_TRUE(settings->contains(QStringLiteral("quendel.export.a.b@x.org.personal.U.summary.default")));
}

TEST_F(ExportSheetStateTest, SavingNoExportRemovesBothEntries)
{
    openSheet(summary);
    // The values are written after start-up, so the sheet never reads them and has no pending
    // export. Saving then means removing whatever is stored under the two keys.
    settings->setValue(pendingKey, QByteArray("x"));
    settings->setValue(resumeKey, QByteArray("y"));
    sheet->savePendingExport();
    EXPECT_FALSE(settings->contains(pendingKey));
    EXPECT_FALSE(settings->contains(resumeKey));
}

TEST(ExportPrimaryActionTest, TitleAndEnabledStateFollowTheSheetsPhase)
{
    struct Case {
        ExportSheetPhase phase;
        const char *title;
        bool enabled;
    };
    // A setup page keeps the button usable even while busy. Otherwise being busy disables it, and
    // a pending export turns into "Resume export" once the work stops. Without keys "Export" is
    // shown but disabled. With a result, a browser destination opens the document and any other
    // saves a file, and a delivery under way disables the button without changing its title.
    const Case cases[] = {
        {{.busy = true, .hasSetupPage = true, .isBrowserDestination = true, .hasKeys = true}, "Continue in browser", true},
        {{.busy = true, .hasPendingExport = true, .hasKeys = true}, "Preparing your export…", false},
        {{.hasPendingExport = true, .hasKeys = true}, "Resume export", true},
        {{.isBrowserDestination = true, .hasKeys = true}, "Continue", true},
        {{.hasKeys = true}, "Export", true},
        {{}, "Export", false},
        {{.hasResult = true, .isBrowserDestination = true, .hasKeys = true}, "Open document", true},
        {{.hasResult = true, .hasKeys = true}, "Save file…", true},
        {{.hasResult = true, .isDelivering = true, .hasKeys = true}, "Save file…", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.phase.primaryTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(c.phase.canPerformPrimaryAction(), c.enabled) << c.title;
    }
}

TEST_F(ExportSheetStateTest, TheSectionLineNamesTheContentAndATranslationsLanguage)
{
    // Only the language differs from the fixture's selection, so the added "German" comes from it
    // alone. The second sheet shows that "default" adds no language.
    ExportSelection german = summary;
    german.language = QStringLiteral("de");
    openSheet(german);
    EXPECT_EQ(sheet->panel()->sectionLabel()->text(), QStringLiteral("Summary · German"));
    openSheet(summary);
    EXPECT_EQ(sheet->panel()->sectionLabel()->text(), QStringLiteral("Summary"));
}

} // namespace
} // namespace quendel::test
