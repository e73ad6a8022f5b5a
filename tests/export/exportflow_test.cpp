// The export run against the stand-in: direct exports, browser setup sessions, failures, and
// stopping and resuming.

#include "exportsheetfixture.h"

#include "core/notificationhub.h"
#include "standin/gate.h"

namespace quendel::test {
namespace {

using standin::Gate;
using standin::Reply;
using namespace std::chrono_literals;

// Runs the sheet from the press of its button to the end of the export, with each test replacing
// just those server answers it is about. A file or e-mail export posts once and then reads its job
// in passes; a browser export first creates a setup session, launches it if it has no page, and
// reads the session until it names a job. The pending export is also written to the settings,
// where it stays while it can be resumed and goes once it has completed, failed for good or is no
// longer known to the service. Tests hold replies at a gate to act in the middle of a request, and
// compare request counts to show that nothing was sent twice.
class ExportFlowTest : public ExportSheetTest {
protected:
    // Changes only the destination, so content type and language stay those of the fixture's
    // summary selection.
    ExportSelection to(TranscriptExportDestination destination) const
    {
        ExportSelection selection = summary;
        selection.destination = destination;
        return selection;
    }
    /// Opens the sheet for `destination` and presses its primary button.
    void startExport(TranscriptExportDestination destination)
    {
        openSheet(to(destination));
        // Checked first, because a press on a disabled button would start nothing and the test
        // would only fail later, in some wait.
        ASSERT_TRUE(sheet->canPerformPrimaryAction());
        sheet->performPrimaryAction();
    }
    // Every read of the session gets this same answer until it is replaced, however many passes
    // are made.
    void serveSession(const nlohmann::json &state) { server.on("GET", "/v1/export/setup-sessions/{id}", Reply::json(200, state)); }
    // True while the settings hold an export that a new sheet would pick up again.
    bool stored() const { return settings->contains(pendingKey); }
};

TEST_F(ExportFlowTest, AFileExportPostsItsChoiceFollowsTheJobAndEndsReady)
{
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Markdown));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/v1/transcript/{id}/export") == 1; }));
    const standin::RecordedRequest post = server.requests("POST", "/v1/transcript/{id}/export").first();
    // Requests are counted by their route pattern; the raw path shows that the transcript's own id
    // was filled in.
    EXPECT_EQ(post.rawPath, QByteArray("/v1/transcript/T/export"));
    const nlohmann::json body = post.jsonBody();
    // Exactly these four fields are sent, so a field added by mistake is noticed too.
    EXPECT_EQ(body.size(), 4u);
    EXPECT_EQ(body["destination"], "markdown");
    EXPECT_EQ(body["content_type"], "summary");
    EXPECT_EQ(body["language"], "default");
    // The id that was sent is the one held with the pending export. Repeating the request after a
    // lost reply depends on this.
    EXPECT_EQ(QString::fromStdString(body["request_id"].get<std::string>()), sheet->pending()->submission.requestId);
    // The export is already in the settings while its job is still running, so closing the sheet
    // now would not lose it.
    EXPECT_TRUE(stored());
    EXPECT_TRUE(settings->contains(resumeKey));
    EXPECT_TRUE(waitUntil([&] { return sheet->message() == QStringLiteral("Preparing your export…"); }));

    ASSERT_TRUE(driveUntil([&] { return !sheet->isBusy(); }));
    EXPECT_EQ(count("GET", "/v1/job/{id}"), 3) << "two running answers, then complete";
    ASSERT_TRUE(sheet->result());
    EXPECT_EQ(sheet->result()->status, QStringLiteral("complete"));
    EXPECT_EQ(sheet->completedJobID(), QStringLiteral("export-job-1"));
    EXPECT_EQ(sheet->message(), QStringLiteral("Export ready."));
    EXPECT_FALSE(sheet->messageIsError());
    // Completion clears the export in memory and both of its settings keys; if one stayed, the
    // next sheet would resume an export that is finished.
    EXPECT_FALSE(sheet->pending());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(settings->contains(resumeKey));
    EXPECT_EQ(sheet->primaryTitle(), QStringLiteral("Save file…"));
}

TEST_F(ExportFlowTest, AnEMailExportSaysWhereItWent)
{
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Email));
    ASSERT_TRUE(driveUntil([&] { return sheet->result().has_value(); }));
    EXPECT_EQ(sheet->message(), QStringLiteral("Export sent to your account email."));
    // The result went out by mail, so there is nothing to open or save and the button is hidden.
    EXPECT_FALSE(sheet->panel()->primaryButton()->isVisible());
}

TEST_F(ExportFlowTest, AFailedJobShowsTheTextOfItsReasonAndDropsTheExport)
{
    // The first three reasons have a text of their own; "quota" stands for any reason without one
    // and gets the general text.
    const std::pair<const char *, const char *> cases[] = {
        {"connection_required", "Please reconnect your account and export again."},
        {"export_target_unavailable", "This location is unavailable. Choose another location and export again."},
        {"export_outcome_unknown", "The export was interrupted. Check the destination before creating another document."},
        {"quota", "Export failed. Please try again."},
    };
    for (const auto &[description, text] : cases) {
        // The answer has status 500, but its body says that the job failed, and that decides: the
        // export is dropped. A 500 without such a body is a failed read and keeps the export.
        server.on("GET", "/v1/job/{id}", Reply::json(500, {{"status", "failed"}, {"description", description}}));
        ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Pdf));
        // A sheet that has not begun its run is not busy either, so the wait asks for a message as
        // well.
        ASSERT_TRUE(driveUntil([&] { return !sheet->isBusy() && !sheet->message().isEmpty(); })) << description;
        EXPECT_EQ(sheet->message(), QString::fromUtf8(text));
        EXPECT_TRUE(sheet->messageIsError());
        EXPECT_FALSE(sheet->pending());
        EXPECT_FALSE(stored()) << description;
    }
}

TEST_F(ExportFlowTest, ASessionWithoutAPageIsLaunchedOnceAndItsPageOpensOnce)
{
    // Neither the created session nor later reads of it carry a page; only the launch does.
    server.on("POST", "/v1/export/setup-sessions", Reply::json(200, {{"id", "S-1"}, {"status", "pending"}}));
    serveSession({{"id", "S-1"}, {"status", "pending"}});
    const QByteArray page = server.baseUrl().toString().toUtf8() + "/export-setup/S-1";
    server.on("POST", "/v1/export/setup-sessions/{id}/launch",
              Reply::json(200, {{"id", "S-1"}, {"status", "pending"}, {"setup_url", page.toStdString()}}));

    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::GoogleDocs));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/v1/export/setup-sessions/{id}/launch") == 1; }));
    EXPECT_EQ(sheet->message(), QStringLiteral("Choose a location and confirm the export in your browser."));
    ASSERT_TRUE(waitUntil([&] { return opener.opened.size() == 1; }));
    EXPECT_EQ(opener.opened.first(), QUrl(QString::fromUtf8(page)));
    EXPECT_EQ(sheet->primaryTitle(), QStringLiteral("Continue in browser"));
    // The run is still busy reading the session, yet the button stays enabled so that the user can
    // get back to a closed page.
    EXPECT_TRUE(sheet->canPerformPrimaryAction());

    // These reads still name no page. The sheet has to keep the one from the launch, or each pass
    // would launch and open it again.
    ASSERT_TRUE(driveUntil([&] { return count("GET", "/v1/export/setup-sessions/{id}") >= 4; }));
    EXPECT_EQ(count("POST", "/v1/export/setup-sessions/{id}/launch"), 1);
    EXPECT_EQ(opener.opened.size(), 1);
    // The button only opens the page again.
    sheet->performPrimaryAction();
    EXPECT_EQ(opener.opened.size(), 2);
    // The press has created no second session.
    EXPECT_EQ(count("POST", "/v1/export/setup-sessions"), 1);
}

TEST_F(ExportFlowTest, ASessionThatStaysPendingWithoutAPageIsLaunchedOnEveryPass)
{
    server.on("POST", "/v1/export/setup-sessions", Reply::json(200, {{"id", "S-1"}, {"status", "pending"}}));
    serveSession({{"id", "S-1"}, {"status", "pending"}});
    server.on("POST", "/v1/export/setup-sessions/{id}/launch", Reply::json(200, {{"id", "S-1"}, {"status", "pending"}}));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Notion));
    ASSERT_TRUE(driveUntil([&] { return count("GET", "/v1/export/setup-sessions/{id}") == 3; }));
    // Within a pass the launch follows the read, so the third launch may still be on its way when
    // the third read is counted.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/v1/export/setup-sessions/{id}/launch") == 3; }));
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(ExportFlowTest, ASessionNamingAJobIsFollowedByTheJobReadInTheSamePass)
{
    server.on("POST", "/v1/export/setup-sessions", Reply::json(200, {{"id", "S-1"}, {"status", "pending"}}));
    serveSession({{"id", "S-1"}, {"status", "confirmed"}, {"job_id", "J-1"}});
    // The job never finishes, so the run stays in its reading passes for the checks below.
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "running"}}));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::GoogleDocs));
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/v1/job/{id}") == 1; }));
    // The job was read after a single session read, so the pass went straight on instead of
    // waiting for the next one.
    EXPECT_EQ(count("GET", "/v1/export/setup-sessions/{id}"), 1);
    EXPECT_EQ(server.requests("GET", "/v1/job/{id}").first().rawPath, QByteArray("/v1/job/J-1"));
    // The job's id is kept with the pending export, so a resumed run could go to the job directly.
    EXPECT_EQ(sheet->pending()->jobID, QStringLiteral("J-1"));
    EXPECT_EQ(sheet->message(), QStringLiteral("Preparing your export…"));
    // From now on only the job is read.
    ASSERT_TRUE(driveUntil([&] { return count("GET", "/v1/job/{id}") == 3; }));
    EXPECT_EQ(count("GET", "/v1/export/setup-sessions/{id}"), 1);
}

TEST_F(ExportFlowTest, ASessionEndedByTheServiceEndsTheRunWithItsText)
{
    const std::pair<const char *, const char *> cases[] = {
        {"cancelled", "Export cancelled."},
        {"expired", "Export session expired. Please try again."},
    };
    for (const auto &[status, text] : cases) {
        serveSession({{"id", "export-setup-1"}, {"status", status}});
        ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::GoogleDocs));
        // The text is part of the condition because the sheet passes through other messages before
        // this one.
        ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && sheet->message() == QString::fromUtf8(text); })) << status;
        // Cancelling or letting the session expire is an ordinary end, shown without the mark of
        // an error.
        EXPECT_FALSE(sheet->messageIsError());
        EXPECT_FALSE(sheet->pending());
        EXPECT_FALSE(sheet->setupURL());
        EXPECT_FALSE(stored());
    }
}

TEST_F(ExportFlowTest, ASessionOrJobTheServiceNoLongerKnowsIsDroppedWhileOtherFailuresKeepTheExport)
{
    // The setup read answers 404: session and page go.
    server.on("GET", "/v1/export/setup-sessions/{id}", Reply::json(404, {{"message", "Setup session not found."}}));
    // The session is created normally and fails only when it is read, so there is an export to
    // drop.
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::GoogleDocs));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && sheet->messageIsError(); }));
    EXPECT_EQ(sheet->message(), QStringLiteral("Setup session not found."));
    EXPECT_FALSE(sheet->pending());
    EXPECT_FALSE(sheet->setupURL());
    EXPECT_FALSE(stored());

    // The job read answers 500: the export stays with its job.
    server.on("GET", "/v1/job/{id}", Reply::json(500, {{"message", "Try later"}}));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Pdf));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && sheet->messageIsError(); }));
    EXPECT_EQ(sheet->message(), QStringLiteral("Try later"));
    // Stops the test here if the export was dropped, since its job id is read next.
    ASSERT_TRUE(sheet->pending());
    // With the id kept, resuming reads the job again and does not post a second export.
    EXPECT_TRUE(sheet->pending()->jobID);
    EXPECT_TRUE(stored());
    EXPECT_EQ(sheet->primaryTitle(), QStringLiteral("Resume export"));

    // Resumed, the job read answers 404: the job is gone for good, so is the export.
    server.on("GET", "/v1/job/{id}", Reply::json(404, {{"message", "Job not found."}}));
    // The title is now "Resume export", so this press continues the kept export.
    sheet->performPrimaryAction();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && sheet->message() == QStringLiteral("Job not found."); }));
    EXPECT_FALSE(sheet->pending());
    EXPECT_FALSE(stored());
    EXPECT_FALSE(settings->contains(resumeKey));
    // With nothing left to resume, the button offers a new export.
    EXPECT_EQ(sheet->primaryTitle(), QStringLiteral("Export"));
}

TEST_F(ExportFlowTest, ANewSheetForAStoredSessionLaunchesItAtOnce)
{
    // As an earlier sheet would have left it: a session id, but no job yet.
    PendingExport kept{{QStringLiteral("macos"), QStringLiteral("T"), TranscriptExportDestination::GoogleDocs,
                        QStringLiteral("summary"), QStringLiteral("default"), QStringLiteral("R-1")},
                       QStringLiteral("S-7"), std::nullopt};
    // Stored before the sheet is opened, as the sheet takes it up without any press.
    settings->setValue(pendingKey, kept.toLocalJson());
    serveSession({{"id", "S-7"}, {"status", "pending"}});
    server.on("POST", "/v1/export/setup-sessions/{id}/launch",
              Reply::json(200, {{"id", "S-7"}, {"status", "pending"}, {"setup_url", "https://export.example/S-7"}}));
    // Asks for a PDF on purpose. The stored Google Docs export has to win, as the destination
    // below shows.
    openSheet(to(TranscriptExportDestination::Pdf));
    ASSERT_TRUE(waitUntil([&] { return opener.opened.size() == 1; }));
    EXPECT_EQ(sheet->destination(), TranscriptExportDestination::GoogleDocs);
    EXPECT_EQ(server.requests("POST", "/v1/export/setup-sessions/{id}/launch").first().rawPath,
              QByteArray("/v1/export/setup-sessions/S-7/launch"));
    // The stored session is continued; a new one would leave the user with two.
    EXPECT_EQ(count("POST", "/v1/export/setup-sessions"), 0);
}

TEST_F(ExportFlowTest, TheCompletionLinkChecksAgainOnlyWhenNoRunIsBusy)
{
    // A failed read ends the run but keeps the export, which is the state in which a completion
    // link has something to check.
    server.on("GET", "/v1/job/{id}", Reply::json(500, {{"message", "Try later"}}));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Pdf));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && sheet->pending(); }));
    // Reads made so far; the link may add just one.
    const int reads = count("GET", "/v1/job/{id}");

    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "running"}}).heldBy(gate));
    // Posted to the hub directly, which is what the sheet listens to, so no link has to be opened.
    NotificationHub::instance().post(TranscriptExportSheet::completionLinkNotification());
    // The link alone has started a run, now waiting for its job's answer.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(sheet->isBusy());
    // A return while the run waits starts nothing more.
    NotificationHub::instance().post(TranscriptExportSheet::completionLinkNotification());
    sheet->resumeOnActivation();
    processEventsFor(100ms);
    // Two further triggers, the link and the return to the application, have come while the read
    // was held, and neither has sent another.
    EXPECT_EQ(count("GET", "/v1/job/{id}"), reads + 1);
    gate->release();
}

TEST_F(ExportFlowTest, ASetupPageOutsideTheWebIsNeverOpened)
{
    // The page comes with the created session itself, so it has to be refused without any launch.
    server.on("POST", "/v1/export/setup-sessions",
              Reply::json(200, {{"id", "S-1"}, {"status", "pending"}, {"setup_url", "file:///etc/passwd"}}));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::GoogleDocs));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy() && sheet->messageIsError(); }));
    EXPECT_EQ(sheet->message(), QStringLiteral("The server returned a response that could not be used."));
    EXPECT_TRUE(opener.opened.isEmpty());
    // The address is not kept either, so the button cannot open it later.
    EXPECT_FALSE(sheet->setupURL());
}

TEST_F(ExportFlowTest, ClosingDuringAPollAbortsItQuietlyAndKeepsTheExport)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "running"}}).heldBy(gate));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Pdf));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // A guarded pointer becomes null if the sheet is deleted, where a plain one would be left
    // dangling.
    QPointer<TranscriptExportSheet> closing = sheet;
    // Closing would otherwise delete the sheet, and its state is examined below.
    closing->setAttribute(Qt::WA_DeleteOnClose, false);
    closing->reject();
    // The server sees the connection dropped, so the request was aborted and not merely ignored.
    EXPECT_TRUE(gate->waitUntilAbandoned(1));
    ASSERT_TRUE(waitUntil([&] { return !closing->isBusy(); }));
    // The last progress text is still there: the abort was not reported as a failure.
    EXPECT_TRUE(closing->message() == QStringLiteral("Preparing your export…"));
    EXPECT_FALSE(closing->messageIsError());
    EXPECT_TRUE(stored());
    gate->release();
}

TEST_F(ExportFlowTest, ARunStoppedBeforeItsFirstReplyRepeatsThatRequestWithTheSameId)
{
    auto gate = std::make_shared<Gate>();
    server.once("POST", "/v1/transcript/{id}/export", Reply::json(200, {{"job_id", "lost"}}).heldBy(gate));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Docx));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // Closed before any reply, so the sheet cannot know whether the service has accepted the
    // export.
    sheet->reject();
    EXPECT_TRUE(gate->waitUntilAbandoned(1));

    // Opening the sheet is enough; the stored export is continued without a press.
    openSheet(to(TranscriptExportDestination::Docx));
    ASSERT_TRUE(driveUntil([&] { return sheet->result().has_value(); }));
    const auto posts = server.requests("POST", "/v1/transcript/{id}/export");
    ASSERT_EQ(posts.size(), 2);
    // The same id lets the service recognise the second post as the first one repeated, instead of
    // making a second export.
    EXPECT_EQ(posts[0].jsonBody()["request_id"], posts[1].jsonBody()["request_id"]);
    gate->release();
}

TEST_F(ExportFlowTest, AReplyForAnotherWorkspaceIsDroppedSilently)
{
    auto gate = std::make_shared<Gate>();
    // A complete answer, so that accepting it would leave a visible result.
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "complete"}, {"url", "https://x.example/f"}}).heldBy(gate));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Pdf));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // The workspace changes while the reply is held, so the request was sent for one workspace and
    // its answer arrives in another.
    context.organization = QStringLiteral("W-2");
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_FALSE(sheet->result());
    // The user is not told of an error, since nothing has gone wrong with the export itself.
    EXPECT_FALSE(sheet->messageIsError());
    EXPECT_TRUE(stored()) << "kept for the workspace it began in";
}

TEST_F(ExportFlowTest, AfterThreeHundredPassesTheRunHandsBackWithTheExportKept)
{
    // The job never ends, so only the limit on passes can stop the run.
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "running"}}));
    ASSERT_NO_FATAL_FAILURE(startExport(TranscriptExportDestination::Pdf));
    // Given a longer wait than usual, because the run has to go through all its passes.
    ASSERT_TRUE(driveUntil([&] { return !sheet->isBusy(); }, std::chrono::seconds(120)));
    // One job read per pass, and none after the last.
    EXPECT_EQ(count("GET", "/v1/job/{id}"), TranscriptExportSheet::maximumPasses);
    EXPECT_EQ(sheet->message(), QStringLiteral("Export is still processing. Use Resume export to check again."));
    // Running out of passes says nothing about the job, so it is no error, and the job id stays
    // for resuming.
    EXPECT_FALSE(sheet->messageIsError());
    ASSERT_TRUE(sheet->pending());
    EXPECT_TRUE(sheet->pending()->jobID);
    EXPECT_TRUE(stored());
}

} // namespace
} // namespace quendel::test
