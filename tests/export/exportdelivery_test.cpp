// Delivering a finished export: the document opens in the browser; a file is read again,
// downloaded without the service's credentials and saved where the user chose, never at the cost
// of the file that was there.

#include "exportsheetfixture.h"

#include "export/exportfilename.h"
#include "export/exportdownload.h"
#include "core/transfererror.h"
#include "eventloopwatch.h"
#include "peakmemory.h"
#include "standin/gate.h"
#include "standin/hostilereplies.h"
#include "taskfailure.h"
#include "windowclick.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace quendel::test {
namespace {

using standin::Gate;
using standin::Reply;
using namespace std::chrono_literals;

class ExportDeliveryTest : public ExportSheetTest {
protected:
    void SetUp() override
    {
        // The temporary folder outlives a single test, so it is emptied here; a file left by an
        // earlier run would otherwise be counted by leftoverDownloads().
        ExportSheetTest::SetUp();
        QDir(ExportDownload::temporaryFolder()).removeRecursively();
        // A test that resets this answer plays a user who cancels the chooser.
        chooser.answer = folder.filePath(QStringLiteral("saved.md"));
    }

    /// A finished export for `destination`, its result held by the sheet.
    void finishExport(TranscriptExportDestination destination)
    {
        ExportSelection selection = summary;
        selection.destination = destination;
        openSheet(selection);
        sheet->performPrimaryAction();
        if (destination == TranscriptExportDestination::GoogleDocs) {
            // The user confirms on the setup page in the browser.
            ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
            ASSERT_EQ(confirmSetupPage(opener.opened.first()), 302);
        }
        ASSERT_TRUE(driveUntil([&] { return sheet->result().has_value(); }));
        // From here the log holds only what the delivery itself sends, which lets tests expect
        // exact counts such as 0 for a browser result or 2 for a file.
        server.clearRequests();
    }
    /// Presses "Save file…" and waits for the delivery to end.
    void save()
    {
        // The title proves that a file result is held, so the press delivers it instead of
        // starting another export.
        ASSERT_EQ(sheet->primaryTitle(), QStringLiteral("Save file…"));
        sheet->performPrimaryAction();
        // Delivery has to be flagged before the press returns. Were it flagged later, the wait
        // below could succeed before anything had happened.
        ASSERT_TRUE(sheet->isDelivering());
        ASSERT_TRUE(waitUntil([&] { return !sheet->isDelivering(); }));
    }
    // Lists hidden files too, so a temporary file whose name starts with a dot is also found. A
    // folder that does not exist gives an empty list.
    QStringList leftoverDownloads() const
    {
        return QDir(ExportDownload::temporaryFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    // Joins `path` to the server's base address as it stands, so callers pass it with a leading
    // slash.
    std::string address(const char *path) const { return server.baseUrl().toString().toStdString() + path; }
};

TEST_F(ExportDeliveryTest, ABrowserResultOpensItsDocumentAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::GoogleDocs));
    EXPECT_EQ(sheet->primaryTitle(), QStringLiteral("Open document"));
    sheet->performPrimaryAction();
    // Opening a document is over when the press returns; there is no delivery to wait for, unlike
    // with a file.
    EXPECT_FALSE(sheet->isDelivering());
    ASSERT_FALSE(opener.opened.isEmpty());
    // The last address is compared because the first one recorded is the setup page that
    // finishExport() confirmed.
    EXPECT_EQ(opener.opened.last(), *sheet->result()->url);
    // A request would be sent from the event loop, so it gets 50 ms to show up before the count is
    // taken as final.
    processEventsFor(50ms);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(sheet->message(), QStringLiteral("Export ready."));
}

TEST_F(ExportDeliveryTest, AFileIsReadAgainAndDownloadedWithoutTheServicesCredentials)
{
    // Set so that the service's own requests carry a workspace header. The job read below is
    // checked for it, which gives its absence from the download a meaning.
    context.organization = QStringLiteral("W-1");
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Markdown));
    EXPECT_EQ(sheet->result()->fileName, QStringLiteral("Exports/Weekly product sync.md"));
    // The second job read names a different address and a different file. The new address has to
    // be used for the download, while the suggested name still comes from the result held since
    // the export, so "other.md" must not appear.
    server.on("GET", "/v1/job/{id}",
              Reply::json(200, {{"status", "complete"}, {"url", address("/fresh/file.md")}, {"file_name", "other.md"}}));
    server.on("GET", "/fresh/file.md", Reply::text(200, "# Fresh\n", "text/markdown"));

    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_FALSE(sheet->messageIsError()) << sheet->message().toStdString();
    EXPECT_EQ(sheet->message(), QStringLiteral("Saved to ") + *chooser.answer + QLatin1Char('.')) << "says where the file went";
    const auto downloads = server.requests("GET", "/fresh/file.md");
    ASSERT_EQ(downloads.size(), 1);
    // An address in a reply can lead to any host, so neither the account's authorization nor its
    // workspace may travel with the download.
    EXPECT_EQ(downloads.first().header("Authorization"), QByteArray());
    EXPECT_EQ(downloads.first().header("X-Workspace-UUID"), QByteArray());
    EXPECT_EQ(server.requests("GET", "/v1/job/{id}").first().header("X-Workspace-UUID"), QByteArray("W-1"));
    // The held name is "Exports/Weekly product sync.md"; only the part after the last slash is
    // offered.
    EXPECT_EQ(chooser.suggestedNames, QStringList{QStringLiteral("Weekly product sync.md")});
    EXPECT_EQ(readFile(*chooser.answer), QByteArray("# Fresh\n"));
    EXPECT_TRUE(leftoverDownloads().isEmpty());
}

TEST_F(ExportDeliveryTest, TheSuggestedNameIsTheLastPartOfTheHeldFileName)
{
    // Each pair is a held name and the name offered for it. For "..\\..\\.bashrc" the backslashes
    // count as separators, which leaves ".bashrc"; nothing stands before its type, so "Transcript"
    // is put there. For "a/.." the last part is only dots and has no type to keep, so the whole
    // name becomes "Transcript".
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("a/b/c.pdf"), QStringLiteral("c.pdf")},
        {std::nullopt, QStringLiteral("Transcript")},
        // Never empty, hidden or read as an option: a name with nothing before its type is "Transcript".
        {QStringLiteral("dir/"), QStringLiteral("Transcript")},
        {QStringLiteral("plain.docx"), QStringLiteral("plain.docx")},
        // A NUL would end the name early when the file is made, writing a file of another name.
        {QStringLiteral("notes.md") + QChar(0) + QStringLiteral(".exe"), QStringLiteral("notes.md.exe")},
        {QStringLiteral("..\\..\\.bashrc"), QStringLiteral("Transcript.bashrc")},
        {QStringLiteral("Q3\tplan\r\n.pdf"), QStringLiteral("Q3plan.pdf")},
        {QStringLiteral("a/.."), QStringLiteral("Transcript")},
        {QStringLiteral(".."), QStringLiteral("Transcript")},
        {QStringLiteral("  spaced.md "), QStringLiteral("spaced.md")},
        {QStringLiteral("   .pdf"), QStringLiteral("Transcript.pdf")},
        {QStringLiteral(".md"), QStringLiteral("Transcript.md")},
        {QStringLiteral("...md"), QStringLiteral("Transcript.md")},
        {QStringLiteral("- -rf notes.md"), QStringLiteral("rf notes.md")},
        {QStringLiteral(".profile.md"), QStringLiteral("profile.md")},
        // The file dialog reads quoted text as a list of names, "~" as a home folder, ":" as a resource.
        {QStringLiteral("Review of \"Q3 plan\".md"), QStringLiteral("Review of 'Q3 plan'.md")},
        {QStringLiteral("~root.md"), QStringLiteral("root.md")},
        {QStringLiteral(":/x.md"), QStringLiteral("x.md")},
        {QStringLiteral("Notes 10:30 *draft?.md"), QStringLiteral("Notes 10:30 *draft?.md")},
        {QStringLiteral("Version 1.2 plan"), QStringLiteral("Version 1.2 plan")},
    };
    // The rule is static and needs only a result with a file name, so no sheet is opened and a
    // missing name can be tried as well.
    for (const auto &[fileName, suggested] : cases) {
        ExportResult result;
        result.fileName = fileName;
        EXPECT_EQ(TranscriptExportSheet::suggestedFileName(result), suggested) << fileName.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST_F(ExportDeliveryTest, TheSuggestedNameLosesFormatCharactersAndFitsTheFileSystemWithItsExtension)
{
    // With ".pdf" taking 4 of the 255 bytes, 251 remain: 83 euro signs use 249, and an 84th would
    // need 252.
    const QString euro(QChar(0x20AC));             // 3 bytes of UTF-8
    // The letter and its accent have to be kept or cut together. With ".md" 252 bytes remain,
    // which is exactly 84 such letters.
    const QString accented = QStringLiteral("e\u0301"); // one letter of 3 bytes, in two code points
    // The limit applies to what is left after characters are removed: the override before 300
    // times "c" costs nothing, so 252 letters and ".md" fit. In the last two cases the cut at 251
    // bytes falls just after the space (250 + 1) or the joiner (248 + 3), and that trailing
    // character is then dropped too.
    const std::pair<QString, QString> cases[] = {
        // A right-to-left override would show this as "reportexe.pdf".
        {QStringLiteral("report\u202Efdp.exe"), QStringLiteral("reportfdp.exe")},
        {QStringLiteral("\u2066notes\u2069\u200B.md"), QStringLiteral("notes.md")},
        {QStringLiteral("\uFEFFagenda\u200E.pdf"), QStringLiteral("agenda.pdf")},
        // A format character outside the first plane (a language tag).
        {QStringLiteral("plan") + QString::fromUcs4(U"\U000E0001") + QStringLiteral(".docx"), QStringLiteral("plan.docx")},
        // Nothing but such characters: neither an empty name nor a hidden ".pdf".
        {QStringLiteral("\u202E\u200B"), QStringLiteral("Transcript")},
        {QStringLiteral("\u202E\u200B.pdf"), QStringLiteral("Transcript.pdf")},
        {QStringLiteral(".hidden"), QStringLiteral("Transcript.hidden")},
        // Over 255 bytes: the name is cut, the extension kept, no character split.
        {QString(300, u'a') + QStringLiteral(".pdf"), QString(251, u'a') + QStringLiteral(".pdf")},
        {euro.repeated(100) + QStringLiteral(".pdf"), euro.repeated(83) + QStringLiteral(".pdf")},
        {accented.repeated(100) + QStringLiteral(".md"), accented.repeated(84) + QStringLiteral(".md")},
        {QString(300, u'b'), QString(255, u'b')},
        // A suffix that long is no extension: the whole name is cut.
        {QStringLiteral("a.") + QString(300, u'x'), QStringLiteral("a.") + QString(253, u'x')},
        {QStringLiteral("\u202E") + QString(300, u'c') + QStringLiteral(".md"), QString(252, u'c') + QStringLiteral(".md")},
        // Joiners between letters, marks or emoji are part of the word or the picture; loose ones go.
        {QStringLiteral("\U0001F469\u200D\U0001F4BB standup.md"), QStringLiteral("\U0001F469\u200D\U0001F4BB standup.md")},
        {QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0645.pdf"), QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0645.pdf")},
        {QStringLiteral("\u0915\u094D\u200C\u0937 notes.md"), QStringLiteral("\u0915\u094D\u200C\u0937 notes.md")},
        {QStringLiteral("\u200Dplan\u200D.md"), QStringLiteral("plan.md")},
        {QStringLiteral("a \u200D b.md"), QStringLiteral("a  b.md")},
        {QStringLiteral("-\u200Dplan.md"), QStringLiteral("plan.md")},
        // Format characters newer than Qt 6.4's table (Unicode 15's hieroglyph controls).
        {QStringLiteral("plan\U00013439\U0001343F.md"), QStringLiteral("plan.md")},
        // A cut that ends on a space, or on a joiner whose letter it cut off, ends before it.
        {QString(250, u'a') + QStringLiteral(" bbbb.pdf"), QString(250, u'a') + QStringLiteral(".pdf")},
        {QString(248, u'a') + QStringLiteral("\u200D") + QString(20, u'b') + QStringLiteral(".pdf"), QString(248, u'a') + QStringLiteral(".pdf")},
    };
    for (const auto &[fileName, suggested] : cases) {
        ExportResult result;
        result.fileName = fileName;
        const QString name = TranscriptExportSheet::suggestedFileName(result);
        EXPECT_EQ(name, suggested) << fileName.toStdString();
        // Counted in UTF-8 bytes and not in QString's UTF-16 units: 100 euro signs are 100 units
        // but 300 bytes.
        EXPECT_LE(name.toUtf8().size(), 255) << fileName.toStdString();
    }
}

TEST_F(ExportDeliveryTest, TheSuggestedNameSuggestsItself)
{
    // Whatever ends the name where the 255-byte cut falls: spaces, dots, joiners, emoji sequences,
    // letters of two to four bytes, controls and format characters.
    const QString ends[] = {
        QStringLiteral(" "), QStringLiteral("  ."), QStringLiteral(". "), QStringLiteral("."), QStringLiteral("\u200D"),
        QStringLiteral("a\u200Db"), QStringLiteral("\U0001F469\u200D\U0001F4BB"), QStringLiteral("e\u0301"),
        QStringLiteral("\u20AC"), QStringLiteral("\U0001F600"), QStringLiteral("\u202E"), QStringLiteral("\t"),
        QStringLiteral("\u0915\u094D\u200C\u0937"), QStringLiteral("\U00013439"), QStringLiteral(" \u200C "),
    };
    // Names that need trimming at the front, around the dot or at the cut, where removing one
    // character can expose another that has to go as well.
    QStringList names{
        QStringLiteral("  spaced.md "), QStringLiteral("...md"), QStringLiteral("- -rf notes.md"), QStringLiteral("notes....pdf"),
        QStringLiteral("a. .pdf"), QStringLiteral("x.y z"), QStringLiteral("\u200D-\u200D.md"), QStringLiteral("~ :.pdf"),
        QStringLiteral("Review of \"Q3 plan\".md"), QString(300, u'b'), QStringLiteral("a.") + QString(300, u'x'),
    };
    // The lengths move every ending across the cut one byte at a time, 251 bytes before ".pdf" and
    // 255 without an extension. The form with "tail" puts more text behind the ending; the other,
    // four letters shorter, has the ending directly before the extension. That makes 21 lengths,
    // 15 endings, 3 extensions and 2 forms, 1890 names beside the 11 above.
    for (int length = 236; length <= 256; ++length)
        for (const QString &end : ends)
            for (const QString &extension : {QStringLiteral(".pdf"), QString(), QStringLiteral(".a b")})
                names << QString(length, u'a') + end + QStringLiteral("tail") + extension
                      << QString(length - 4, u'a') + end + extension;
    for (const QString &fileName : names) {
        const QString once = ExportFileName::suggested(fileName);
        // A second pass must find nothing left to change. A name that was cut and then still ended
        // in a space or a joiner would get shorter here.
        EXPECT_EQ(ExportFileName::suggested(once).toStdString(), once.toStdString()) << fileName.toStdString();
        EXPECT_LE(once.toUtf8().size(), 255) << fileName.toStdString();
    }
}

TEST_F(ExportDeliveryTest, TheFileDialogSavesUnderTheNameItShowsWithTheFilesExtension)
{
    // Puts the application's own file dialog in place of the scripted chooser, so the test has to
    // find the window, type into it and press its button.
    saveChooser = &ExportSaveChooser::fileDialog();
    // One body serves all the cases. The handler stays in place through the loop, since
    // finishExport() clears only the recorded requests.
    server.on("GET", "/saved/file", Reply::text(200, "# Saved\n", "text/markdown"));
    struct Case {
        const char *fileName; // as the service names the file of such a title
        // What the name field has to hold once the dialog is open.
        QString shown;
        QString typed; // what the user types over it, if anything
        // The one file expected in the chosen folder afterwards.
        QString saved;
    };
    // In the cases with typed text, "Plan v1.2" becomes "Plan v1.2.md" because ".2" is not taken
    // for the extension, "notes" becomes "notes.md", and "NOTES.MD" stays as typed because the
    // extension is compared without regard to case.
    const Case cases[] = {
        // Quoted text in the name field is a list of names to the dialog: it saved "Q3 plan", no extension.
        {"Exports/Review of \"Q3 plan\".md", QStringLiteral("Review of 'Q3 plan'.md"), {}, QStringLiteral("Review of 'Q3 plan'.md")},
        {"Exports/Interview <a href=\"file:---etc-passwd\">R&D<-a> &.md",
         QStringLiteral("Interview <a href='file:---etc-passwd'>R&D<-a> &.md"), {},
         QStringLiteral("Interview <a href='file:---etc-passwd'>R&D<-a> &.md")},
        {"Exports/Q1/Q2 review.pdf", QStringLiteral("Q2 review.pdf"), {}, QStringLiteral("Q2 review.pdf")},
        // A joiner makes one emoji of two: the name keeps it.
        {"Exports/\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB standup.md", QStringLiteral("\U0001F469\u200D\U0001F4BB standup.md"), {},
         QStringLiteral("\U0001F469\u200D\U0001F4BB standup.md")},
        {"Exports/-rf notes.md", QStringLiteral("rf notes.md"), {}, QStringLiteral("rf notes.md")},
        {"Exports/.profile.docx", QStringLiteral("profile.docx"), {}, QStringLiteral("profile.docx")},
        {"Exports/   .pdf", QStringLiteral("Transcript.pdf"), {}, QStringLiteral("Transcript.pdf")},
        // A name typed without its extension gets it back, also where the name holds a dot.
        {"Exports/Plan v1.2.md", QStringLiteral("Plan v1.2.md"), QStringLiteral("Plan v1.2"), QStringLiteral("Plan v1.2.md")},
        {"Exports/Weekly.md", QStringLiteral("Weekly.md"), QStringLiteral("notes"), QStringLiteral("notes.md")},
        {"Exports/Weekly.md", QStringLiteral("Weekly.md"), QStringLiteral("NOTES.MD"), QStringLiteral("NOTES.MD")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.fileName);
        // Set before the export is finished, since the suggestion comes from the name in the held
        // result and not from the job read made during delivery.
        server.on("GET", "/v1/job/{id}",
                  Reply::json(200, {{"status", "complete"}, {"url", address("/saved/file")}, {"file_name", test.fileName}}));
        ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Markdown));
        sheet->performPrimaryAction();
        QFileDialog *dialog = nullptr;
        // The dialog appears only after the job has been read again and the file downloaded, so it
        // is waited for. It is a top-level window, found by its object name.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget *shown : QApplication::topLevelWidgets())
                if (shown->isVisible() && shown->objectName() == QStringLiteral("exportSaveDialog"))
                    dialog = qobject_cast<QFileDialog *>(shown);
            return dialog != nullptr;
        }));
        // A new folder for each case keeps the listing below to one file and gives the dialog no
        // existing file to ask about. It is removed at the end of the pass, after the saved file
        // has been read.
        QTemporaryDir chosenFolder;
        dialog->setDirectory(chosenFolder.path());
        // "fileNameEdit" is the name Qt gives the field in its own dialog. A native dialog has no
        // such child, so this lookup depends on the Qt dialog being used.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // Read after the change of folder, so the suggested name also has to survive that.
        EXPECT_EQ(name->text(), test.shown);
        if (!test.typed.isEmpty()) {
            name->setFocus();
            // The suggestion is selected so that typing replaces it instead of adding to it.
            name->selectAll();
            QTest::keyClicks(name, test.typed);
        }
        QPushButton *save = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
        ASSERT_TRUE(save && save->isEnabled());
        clickInWindow(save);
        ASSERT_TRUE(waitUntil([&] { return !sheet->isDelivering(); }));
        EXPECT_FALSE(sheet->messageIsError()) << sheet->message().toStdString();
        // Comparing the whole listing, hidden files included, also rules out a second file under a
        // shortened name.
        EXPECT_EQ(QDir(chosenFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{test.saved});
        EXPECT_EQ(readFile(chosenFolder.filePath(test.saved)), QByteArray("# Saved\n"));
    }
}

TEST_F(ExportDeliveryTest, ADownloadAnsweredOtherThan200FailsAndLeavesNoTemporaryFile)
{
    // One held result serves both rounds: a failed delivery keeps it, so save() finds the title
    // "Save file…" again.
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Pdf));
    // 201 is a success with a body, 304 an answer without one. Neither is the plain 200 that a
    // finished file has to come with.
    for (int status : {201, 304}) {
        server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "complete"}, {"url", address("/odd")}}));
        server.on("GET", "/odd", Reply::text(status, status == 304 ? QByteArray() : QByteArray("%PDF")));
        ASSERT_NO_FATAL_FAILURE(save());
        EXPECT_TRUE(sheet->messageIsError()) << status;
        EXPECT_EQ(sheet->message(), QStringLiteral("The server returned a response that could not be used.")) << status;
        // The chooser is asked only once a download is complete, so a failure never makes the user
        // pick a place for nothing.
        EXPECT_TRUE(chooser.suggestedNames.isEmpty());
        EXPECT_TRUE(leftoverDownloads().isEmpty()) << status;
    }
}

TEST_F(ExportDeliveryTest, ADownloadThatNeverEndsStopsAtTheLimitWithAnErrorAndLeavesNoFile)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Pdf));
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "complete"}, {"url", address("/endless.pdf")}}));
    // No total length is known in advance here, so the limit can only take effect by counting the
    // bytes as they arrive.
    server.on("GET", "/endless.pdf", Reply::endless("%PDF-1.4 endless "));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(sheet->messageIsError());
    EXPECT_EQ(sheet->message(), QStringLiteral("The exported file is larger than 128 MB, so it was not downloaded."));
    EXPECT_TRUE(chooser.suggestedNames.isEmpty());
    // The chosen path was never written to, not even with the part that did arrive.
    EXPECT_FALSE(QFile::exists(*chooser.answer));
    EXPECT_TRUE(leftoverDownloads().isEmpty());
}

TEST_F(ExportDeliveryTest, ADownloadThatInflatesPastTheLimitStopsThereWithoutFillingMemory)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Pdf));
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "complete"}, {"url", address("/bomb.pdf")}}));
    // Small on the wire but twice the limit once inflated, so the limit has to be applied to the
    // inflated bytes.
    server.on("GET", "/bomb.pdf", standin::compressedBomb(2 * ExportDownload::maxFileBytes, "application/pdf"));
    // The reply is built before the peak is reset and the starting value is read after it, so the
    // difference below covers the delivery and not the making of the compressed body.
    resetPeakMemory();
    const qint64 before = peakMemoryBytes();
    EventLoopWatch watch;
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(sheet->message(), QStringLiteral("The exported file is larger than 128 MB, so it was not downloaded."));
    // Inflated a read at a time into the file, never whole into memory.
    EXPECT_LE(peakMemoryBytes() - before, peakMemoryBound(16 * 1024 * 1024));
    // No turn inflates much: counted in the thread's own code, since writing and removing a
    // 128 MB file costs the kernel more the busier the machine is.
    EXPECT_LT(watch.longestUserBusyMs(), 50.0) << "all in one turn: " << watch.longestBusyMs() << " ms";
    EXPECT_TRUE(leftoverDownloads().isEmpty());
}

TEST_F(ExportDeliveryTest, ADownloadThatDripsEndsAtItsDeadlineAndAQuickOneArrivesWhole)
{
    // Bytes keep coming at short intervals, so a timeout that waits for silence would not fire.
    // Only a limit on the whole download ends this one.
    server.on("GET", "/drip.pdf", standin::dripping("%", 100ms, "application/pdf"));
    server.on("GET", "/quick.pdf", standin::gzipped("%PDF-1.4 quick", "application/pdf"));
    // The short deadline is passed in so that the test does not wait for the usual one.
    ExportDownload download(nullptr, 700ms);

    EXPECT_TRUE(errorAs<TransferDeadlineError>(
        failureOf(download.fetch(QUrl(QString::fromStdString(address("/drip.pdf"))), CancellationToken()))));
    EXPECT_EQ(TransferDeadlineError().text(), QStringLiteral("The download took too long and was stopped."));
    EXPECT_TRUE(leftoverDownloads().isEmpty());

    // The same object is used again after its first fetch ran out of time, so this succeeds only
    // if the 700 ms are counted anew for each fetch.
    const auto file = await(download.fetch(QUrl(QString::fromStdString(address("/quick.pdf"))), CancellationToken()));
    // The server sent the body gzipped; the file holds it inflated and is ready to be read from
    // its start.
    EXPECT_EQ(file->readAll(), "%PDF-1.4 quick");
}

TEST_F(ExportDeliveryTest, AnAnnouncedLengthPastTheLimitIsRefusedBeforeItsBody)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Pdf));
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "complete"}, {"url", address("/huge.pdf")}}));
    // The header announces one byte more than allowed while the body has only 8 bytes. The message
    // about the size can therefore come only from the header, not from counting.
    server.on("GET", "/huge.pdf",
              Reply::text(200, "%PDF-1.4").withHeader("Content-Length", QByteArray::number(ExportDownload::maxFileBytes + 1)));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(sheet->message(), QStringLiteral("The exported file is larger than 128 MB, so it was not downloaded."));
    EXPECT_TRUE(chooser.suggestedNames.isEmpty());
    EXPECT_TRUE(leftoverDownloads().isEmpty());
}

TEST_F(ExportDeliveryTest, AFileOutsideTheWebIsNeverRead)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Markdown));
    // A real, readable file, so the failure below comes from refusing the address and not from a
    // file that could not be found.
    const QString secret = folder.filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("private");
    file.close();
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "complete"}, {"url", QUrl::fromLocalFile(secret).toString().toStdString()}}));
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_TRUE(sheet->messageIsError());
    EXPECT_EQ(sheet->message(), QStringLiteral("The server returned a response that could not be used."));
    EXPECT_TRUE(chooser.suggestedNames.isEmpty());
    EXPECT_FALSE(QFile::exists(*chooser.answer));
}

TEST_F(ExportDeliveryTest, SavingOverAFileReplacesItAndAFailedWriteLeavesItAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Markdown));
    // 128 bytes, far more than the 8 the write is allowed later, so a file that was cut short or
    // partly overwritten would not compare equal.
    const QByteArray earlier = QByteArray("earlier notes, kept by the user\n").repeated(4);
    {
        // The block closes the file, which brings its content to disk before the delivery starts.
        QFile file(*chooser.answer);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    // The disk fills up between the choice and the write.
    rlimit original{};
    // The limit holds for the whole process, so the old value is kept to be put back.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // A write past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, as it would on a full disk.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Runs after the choice, when the download already lies complete in the temporary folder, so
    // only the write to the chosen file meets the limit.
    chooser.afterChoice = [] {
        // Only the soft limit is lowered, to 8 bytes. The hard limit stays open, so the soft one
        // can be raised again without privileges.
        rlimit tiny{8, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &tiny);
    };
    // Not wrapped in ASSERT_NO_FATAL_FAILURE, so the limit and the signal handler are put back
    // even when save() fails.
    save();
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(sheet->messageIsError());
    EXPECT_TRUE(sheet->message().contains(QStringLiteral("saved.md"))) << sheet->message().toStdString();
    EXPECT_EQ(readFile(*chooser.answer), earlier);
    // The pattern also matches names that begin with "saved.md", so a partial file left beside the
    // original would show up.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("saved.md*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("saved.md")});

    // Without the hook the same sheet saves normally. The failed attempt has kept the result, so
    // no new export is needed.
    chooser.afterChoice = nullptr;
    save();
    EXPECT_FALSE(sheet->messageIsError()) << sheet->message().toStdString();
    EXPECT_TRUE(readFile(*chooser.answer).startsWith("# Weekly product sync\n\n## Summary\n\n"));
    EXPECT_TRUE(leftoverDownloads().isEmpty());
}

TEST_F(ExportDeliveryTest, CancellingTheChooserShowsNothingAndLeavesNoTemporaryFile)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Docx));
    // An empty answer is how the scripted chooser reports that the user cancelled.
    chooser.answer.reset();
    ASSERT_NO_FATAL_FAILURE(save());
    EXPECT_EQ(sheet->message(), QStringLiteral("Export ready."));
    EXPECT_FALSE(sheet->messageIsError());
    // The chooser was asked, so the download had already been made; this is the case where a
    // complete temporary file has to be removed without having been saved.
    EXPECT_EQ(chooser.suggestedNames, QStringList{QStringLiteral("Weekly product sync.docx")});
    EXPECT_TRUE(leftoverDownloads().isEmpty());
}

TEST_F(ExportDeliveryTest, ASecondPressDuringADeliverySendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(finishExport(TranscriptExportDestination::Pdf));
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/slow.pdf", Reply::text(200, "%PDF-1.4").heldBy(gate));
    server.on("GET", "/v1/job/{id}", Reply::json(200, {{"status", "complete"}, {"url", address("/slow.pdf")}}));
    sheet->performPrimaryAction();
    // From here the download is under way and stays unanswered until the gate opens, which fixes
    // the moment of the second press.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_FALSE(sheet->canPerformPrimaryAction());
    sheet->performPrimaryAction();
    // Called directly as well, because this way round the button does not pass its check for being
    // enabled.
    sheet->deliverResult(*sheet->result());
    processEventsFor(100ms);
    // One job read and one download, both from the first press.
    EXPECT_EQ(server.requestCount(), 2);
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isDelivering(); }));
    // The refused presses must not have disturbed the running delivery, which still ends with the
    // whole file.
    EXPECT_EQ(readFile(*chooser.answer), QByteArray("%PDF-1.4"));
}

} // namespace
} // namespace quendel::test
