/*
 * Checks the model behind the bug report window without any widgets: how it cuts the log, what it
 * writes into the report, and how it uploads it in one piece or in parts. A test installs the
 * service's answers, makes a model over a signed-in or signed-out session, and awaits
 * sendReport(), whose outcome is then read from the returned flag, the status and error messages,
 * the captured log and the recorded requests. Where the state during a send matters, the task is
 * kept unawaited while a gate holds one reply, and awaited after the release. The fixture's
 * TearDown compares the report folders after each test that uses it.
 */
#include "reportfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class ReportBugViewModelTest : public ReportTest {};

// A plain TEST without the session fixture, since readLogTail() is static and needs only a path
// and a limit.
TEST(ReportLogTail, CutsTheEndOfTheLogByBytes)
{
    QTemporaryDir folder;
    // Writes the bytes to the same file on each call. Truncate removes the longer content of an
    // earlier call, and closing the file flushes it before readLogTail() opens it by path.
    const auto tailOf = [&](const QByteArray &bytes, qint64 limit) {
        const QString path = folder.filePath(QStringLiteral("quendel.log"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return ReportBugViewModel::readLogTail(path, limit);
    };
    const qint64 limit = ReportBugViewModel::logPreviewLimit;

    // The boundary: a log of exactly the limit is returned whole and does not count as truncated.
    const LogTail whole = tailOf(QByteArray(limit, 'a'), limit);
    EXPECT_EQ(whole.text.size(), limit);
    EXPECT_FALSE(whole.truncated);

    // One byte over the limit. The cut takes the oldest byte, so the leading X goes and the b's
    // remain.
    const LogTail cut = tailOf('X' + QByteArray(limit, 'b'), limit);
    EXPECT_EQ(cut.text, QString(limit, QLatin1Char('b')));
    EXPECT_TRUE(cut.truncated);

    // "é" is two bytes; keeping 3 of "é" + "ok" starts inside it.
    const LogTail broken = tailOf(QStringLiteral("\u00e9ok").toUtf8(), 3);
    // The four bytes are C3 A9 6F 6B. The last three begin with A9, a continuation byte without
    // its lead byte, which decodes to U+FFFD, while "ok" survives.
    EXPECT_EQ(broken.text, QStringLiteral("\ufffdok"));

    // An empty file and an absent one give the same placeholder text, and the placeholder is not
    // marked as truncated.
    EXPECT_EQ(tailOf({}, limit).text, QStringLiteral("No logs available."));
    EXPECT_FALSE(tailOf({}, limit).truncated);
    EXPECT_EQ(ReportBugViewModel::readLogTail(folder.filePath(QStringLiteral("absent.log")), limit).text,
              QStringLiteral("No logs available."));
}

TEST_F(ReportBugViewModelTest, SignedInReportNamesTheAccountButCarriesNoSecret)
{
    answerSingle();
    auto gate = std::make_shared<Gate>();
    server.on("PUT", "/store/{name}", Reply::text(200, {}).heldBy(gate));
    ReportBugViewModel &reporter = makeSignedInModel();
    // The key must exist here: it is dereferenced below, and the report is expected to say "Search
    // Key: yes".
    ASSERT_TRUE(manager().searchKey());

    auto sending = reporter.sendReport();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // While it is uploaded the report sits in a fresh private folder, readable by this user only.
    EXPECT_TRUE(reporter.isSending());
    // Subtracting the folders seen in SetUp leaves those made by this send.
    QStringList created = reportFolders();
    for (const QString &before : foldersBefore)
        created.removeAll(before);
    ASSERT_EQ(created.size(), 1);
    const QDir folder(QDir(QDir::tempPath()).filePath(created.first()));
    const QFileInfoList files = folder.entryInfoList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // In QFileDevice::Permissions each hex digit is one class of user, and 0x0077 covers group and
    // others. A mode of 0700 leaves nothing under the mask, while 0750 would leave 0x0050 and
    // fail.
    EXPECT_EQ(QFileInfo(folder.path()).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(files.first().permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_TRUE(files.first().fileName().startsWith(QStringLiteral("Quendel_BugReport_")));
    gate->release();

    EXPECT_TRUE(await(std::move(sending)));

    EXPECT_FALSE(reporter.isSending());
    EXPECT_EQ(reporter.statusMessage(), QStringLiteral("Report sent."));
    EXPECT_FALSE(reporter.errorMessage());
    const QString report = uploadedReport();
    const QStringList lines = report.split(QLatin1Char('\n'));
    // The header takes indexes 0 to 23 and a blank line index 24, so more than 25 lines means that
    // log text follows.
    ASSERT_GT(lines.size(), 25);
    EXPECT_EQ(lines.value(0), QStringLiteral("Quendel Bug Report"));
    EXPECT_EQ(lines.value(16), QStringLiteral("Authenticated: yes"));
    EXPECT_EQ(lines.value(17), QStringLiteral("User UUID: u-ada"));
    EXPECT_EQ(lines.value(18), QStringLiteral("User Email: ada@example.invalid"));
    EXPECT_EQ(lines.value(19), QStringLiteral("Search Key: yes"));
    EXPECT_EQ(lines.value(23), QStringLiteral("Logs"));
    EXPECT_EQ(lines.value(24), QString());
    EXPECT_FALSE(report.contains(*manager().accessToken()));
    EXPECT_FALSE(report.contains(*manager().searchKey()));
    // The report's own id and the file name's come from two different UUIDs.
    const QString fileSuffix = QString::fromStdString(
        server.requests("POST", "/v1/reports/init").value(0).jsonBody().value("filename", std::string()));
    EXPECT_TRUE(fileSuffix.endsWith(QStringLiteral(".txt")));
    EXPECT_FALSE(lines.value(1).contains(fileSuffix.right(12).left(8)));
    const RecordedRequest init = server.requests("POST", "/v1/reports/init").value(0);
    EXPECT_EQ(init.header("X-Workspace-UUID"), QByteArray());
    EXPECT_EQ(init.jsonBody().value("content_type", std::string()), "text/plain");
    // The default of -1 makes an absent field fail, which a default of 0 would hide.
    EXPECT_EQ(init.jsonBody().value("duration", -1), 0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("[INFO] [report] Bug report uploaded successfully.")).size(), 1);
}

TEST_F(ReportBugViewModelTest, SignedOutSendsNoUserRequest)
{
    answerSingle();
    ReportBugViewModel &reporter = makeModel();

    // Without a session the service refuses the report itself; the profile is never asked for.
    EXPECT_FALSE(await(reporter.sendReport()));

    EXPECT_TRUE(server.requests("GET", "/v1/user").isEmpty());
    EXPECT_TRUE(reporter.errorMessage());
    // Built directly, as no report was uploaded to read it from. Without a user the account lines
    // stay in place with "unknown", so the indexes match those of a signed-in report.
    const QStringList lines = reporter.buildReportHeader(std::nullopt, false);
    EXPECT_EQ(lines.size(), 24);
    EXPECT_EQ(lines.value(22), QStringLiteral("Logs Truncated: no"));
    EXPECT_EQ(lines.mid(16, 4), (QStringList{QStringLiteral("Authenticated: no"), QStringLiteral("User UUID: unknown"),
                                             QStringLiteral("User Email: unknown"), QStringLiteral("Search Key: no")}));
}

TEST_F(ReportBugViewModelTest, ASecondSendWhileOneRunsReturnsFalse)
{
    answerSingle();
    auto gate = std::make_shared<Gate>();
    // Here the init answer is held instead of the PUT, so the second call comes before the first
    // has an upload address.
    server.on("POST", "/v1/reports/init",
              Reply::json(200, {{"upload_type", "single"}, {"url", storeURL(QStringLiteral("report"))}}).heldBy(gate));
    ReportBugViewModel &reporter = makeSignedInModel();

    auto first = reporter.sendReport();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // The refused call must leave the running one alone: isSending() stays true, the first still
    // succeeds, and the server sees one init in total.
    EXPECT_FALSE(await(reporter.sendReport()));
    EXPECT_TRUE(reporter.isSending());
    gate->release();
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_EQ(server.requests("POST", "/v1/reports/init").size(), 1);
}

TEST_F(ReportBugViewModelTest, MultipartCompletionSendsOnlyTheParts)
{
    // An answer with a part size and an upload id, but no "single" type and no address, leads to
    // an upload in parts of 100 bytes.
    server.on("POST", "/v1/reports/init", Reply::json(200, {{"part_size", 100}, {"upload_id", "r-1"}}));
    // Each part gets its own store name, "p1", "p2" and so on, which the fixture's PUT handler
    // turns into the ETag.
    server.on("POST", "/v1/reports/{id}/part-url", [this](const RecordedRequest &sent) {
        return Reply::json(200, {{"url", storeURL(QStringLiteral("p") + sent.queryValue(QStringLiteral("part")))}});
    });
    ReportBugViewModel &reporter = makeSignedInModel();

    EXPECT_TRUE(await(reporter.sendReport()));

    const QList<RecordedRequest> puts = server.requests("PUT", "/store/{name}");
    ASSERT_GE(puts.size(), 2); // the header alone is far over 100 bytes
    // The expected list follows the PUTs in order, with parts counted from 1. The PUT to "p2" is
    // answered with the ETag "e-p2" in quotes, and the completion must return it with the quotes
    // kept.
    nlohmann::json parts = nlohmann::json::array();
    for (qsizetype index = 0; index < puts.size(); ++index)
        parts.push_back({{"part", index + 1}, {"etag", "\"e-p" + std::to_string(index + 1) + "\""}});
    const auto completions = server.requests("POST", "/v1/reports/{id}/complete");
    ASSERT_EQ(completions.size(), 1);
    EXPECT_EQ(completions.first().rawPath, QByteArray("/v1/reports/r-1/complete"));
    // Comparing the whole body, not single fields, makes an extra field fail too.
    EXPECT_EQ(completions.first().jsonBody(), (nlohmann::json{{"parts", parts}}));
    for (const RecordedRequest &request : server.requests())
        EXPECT_EQ(request.header("X-Workspace-UUID"), QByteArray()) << request.rawPath.toStdString();
}

TEST_F(ReportBugViewModelTest, AFailedUploadShowsTheErrorAndRemovesTheFile)
{
    answerSingle();
    server.on("PUT", "/store/{name}", Reply::text(500, {}));
    ReportBugViewModel &reporter = makeSignedInModel();

    EXPECT_FALSE(await(reporter.sendReport()));

    EXPECT_EQ(reporter.errorMessage(), QStringLiteral("Upload failed with status 500."));
    EXPECT_FALSE(reporter.statusMessage());
    EXPECT_FALSE(reporter.isSending());
    // The log carries the same text as errorMessage(), and carries it once.
    EXPECT_EQ(log.linesContaining(QStringLiteral("[ERROR] [report] Bug report upload failed: Upload failed with status 500."))
                  .size(),
              1);
    // TearDown checks that no report folder is left.
}

TEST_F(ReportBugViewModelTest, AFileAddressFromTheServiceIsRefused)
{
    QTemporaryDir target;
    const QString victim = target.filePath(QStringLiteral("victim.txt"));
    // The upload address is a file URL to a path that does not exist yet, so a write through it
    // would show as a new file.
    server.on("POST", "/v1/reports/init",
              Reply::json(200, {{"upload_type", "single"}, {"url", QUrl::fromLocalFile(victim).toString().toStdString()}}));
    ReportBugViewModel &reporter = makeSignedInModel();

    EXPECT_FALSE(await(reporter.sendReport()));

    EXPECT_FALSE(QFile::exists(victim));
    // The init request did go out, so the failure comes after the service's answer and not from a
    // missing session.
    EXPECT_TRUE(server.requests("POST", "/v1/reports/init").size() == 1);
    EXPECT_TRUE(reporter.errorMessage());
}

} // namespace
