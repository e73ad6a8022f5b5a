#include "endpointtestsupport.h"
#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/endpoints/filewriteerror.h"
#include "api/endpoints/transcriptaudio.h"
#include "api/faketokenprovider.h"
#include "api/fakeworkspacecontext.h"
#include "logcapture.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

class TranscriptAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, which would otherwise
        // dereference a null client.
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        context.organization = QStringLiteral("team-1");
        client->setWorkspaceContext(&context);
        // Two removals, because the path may hold a folder of files from an earlier test or a
        // plain file, as the unusable-folder test puts there.
        QDir(transcriptAudioFolder()).removeRecursively();
        QFile::remove(transcriptAudioFolder());
    }

    // Destruction runs against the order of declaration: the client goes before the context and
    // token provider it was given, and the server goes last.
    StandinServer server;
    test::FakeTokenProvider tokens;
    test::FakeWorkspaceContext context;
    std::unique_ptr<APIClient> client;
    test::LogCapture log;
};

TEST_F(TranscriptAudioTest, AddressUsesTheTrimmedIdAsOneSegment)
{
    const QString base = server.baseUrl().toString() + QStringLiteral("/audio/");
    EXPECT_EQ(transcriptAudioURL(*client, QStringLiteral(" f1 \n"))->toString(QUrl::FullyEncoded), base + QStringLiteral("f1.ogg"));
    // The slash is escaped, so the id cannot open a further path level: "a/b" gives a%2Fb.ogg and
    // not b.ogg below a.
    EXPECT_EQ(transcriptAudioURL(*client, QStringLiteral("a/b"))->toString(QUrl::FullyEncoded), base + QStringLiteral("a%2Fb.ogg"));
    // Trimming leaves nothing of this id, and an empty id has no address at all.
    EXPECT_EQ(transcriptAudioURL(*client, QStringLiteral(" \n ")), std::nullopt);
}

// Follows one download through an expired token: the first reply is 401, the token is refreshed,
// the request is repeated and the body ends up in a file only the owner can reach.
TEST_F(TranscriptAudioTest, A401IsRefreshedOnceThenTheFileIsStoredPrivately)
{
    server.on("GET", "/audio/{file}", Reply::text(200, "abc", "audio/ogg"));
    // This reply serves a single request. The repeat falls through to the standing 200 above.
    server.once("GET", "/audio/{file}", Reply::text(401, "expired"));

    const QUrl file = await(downloadTranscriptAudio(*client, QStringLiteral(" f1 ")));

    EXPECT_EQ(tokens.refreshes, 1);
    ASSERT_EQ(server.requestCount(), 2);
    const auto sent = server.requests();
    EXPECT_EQ(sent[1].rawPath, QByteArray("/audio/f1.ogg"));
    // The provider starts at generation 1 and a refresh adds one, so the repeat must carry
    // token-2. Seeing token-1 here would mean the old token was sent again.
    EXPECT_EQ(sent[1].header("Authorization"), QByteArray("Bearer token-2"));
    EXPECT_EQ(sent[1].header("Accept"), QByteArray("audio/ogg,*/*;q=0.9"));
    EXPECT_EQ(sent[1].header("X-Workspace-UUID"), QByteArray("team-1"));
    const QFileInfo info(file.toLocalFile());
    EXPECT_EQ(info.absolutePath(), QFileInfo(transcriptAudioFolder()).absoluteFilePath());
    // The name is the trimmed id, a dash, a part that differs between downloads, and the suffix.
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("f1-")));
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".ogg")));
    EXPECT_EQ(test::readFile(info.filePath()), QByteArray("abc"));
    const QFile::Permissions folderPermissions = QFileInfo(transcriptAudioFolder()).permissions();
    EXPECT_TRUE(folderPermissions.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The masked value is non-zero as soon as one group or other right is set, so this demands
    // that none is, while testFlags above demands all three owner rights.
    EXPECT_FALSE(folderPermissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Received 401 for transcript audio GET f1.ogg. url=")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcript audio downloaded. file_id=f1 url=")).size(), 1);
}

// Covers two ways to end a transfer early: the caller's token for the probe, and the destruction
// of the client for the download. Both must surface as CancellationError.
TEST_F(TranscriptAudioTest, AHeldDownloadEndsWhenCancelledOrWhenItsClientGoesAway)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/audio/{file}", Reply::text(200, "abc", "audio/ogg").heldBy(gate));
    server.on("HEAD", "/audio/{file}", Reply::text(200, {}, "audio/ogg").heldBy(gate));

    const CancellationToken cancellation;
    auto probe = checkTranscriptAudio(*client, QStringLiteral("f1"), cancellation);
    // Cancelling before the request has reached the server would test a call that was never in
    // flight.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    cancellation.cancel();
    EXPECT_TRUE(errorAs<CancellationError>(failureOf(std::move(probe))));
    // The server must see the connection dropped. A client that merely ignored the late reply
    // would fail here.
    EXPECT_TRUE(gate->waitUntilAbandoned(1));

    auto download = downloadTranscriptAudio(*client, QStringLiteral("f1"));
    // The gate counts on from the abandoned probe, so the download is its second held request.
    ASSERT_TRUE(gate->waitUntilHeld(2));
    client.reset();
    // One pass of the event loop is all the download gets to finish after its client is gone. The
    // next check needs it ready by then, so that waiting in failureOf cannot hide a late end.
    QCoreApplication::processEvents();
    ASSERT_TRUE(download.isReady());
    EXPECT_TRUE(errorAs<CancellationError>(failureOf(std::move(download))));
    gate->release();
}

TEST_F(TranscriptAudioTest, TwoDownloadsGiveTwoFiles)
{
    server.on("GET", "/audio/{file}", Reply::text(200, "abc", "audio/ogg"));
    const QUrl first = await(downloadTranscriptAudio(*client, QStringLiteral("f1")));
    const QUrl second = await(downloadTranscriptAudio(*client, QStringLiteral("f1")));
    EXPECT_NE(first, second);
    // The second download of the same id must neither replace nor remove the first file, which a
    // caller may still be using.
    EXPECT_TRUE(QFileInfo::exists(first.toLocalFile()));
}

// A second 401 after the refresh is final. The probe turns it into "not available", while the
// download throws it as an APIError.
TEST_F(TranscriptAudioTest, A401TwiceIsUnavailableOrAServerError)
{
    server.on("HEAD", "/audio/{file}", Reply::text(401, {}));
    server.on("GET", "/audio/{file}", Reply::text(401, {}));

    EXPECT_FALSE(await(checkTranscriptAudio(*client, QStringLiteral("f1"))));
    EXPECT_EQ(tokens.refreshes, 1);
    const auto error = errorAs<APIError>(failureOf(downloadTranscriptAudio(*client, QStringLiteral("f1"))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(error->message(), std::nullopt);
    // The limit of one refresh holds per call: the probe used the first, the download the second.
    // With two requests per call that makes the four counted below.
    EXPECT_EQ(tokens.refreshes, 2);
    EXPECT_EQ(server.requestCount(), 4);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcript audio unavailable (unexpected status).")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcript audio download failed.")).size(), 1);
}

TEST_F(TranscriptAudioTest, ProbeAnswersAvailability)
{
    server.on("HEAD", "/audio/yes.ogg", Reply::text(200, {}, "audio/ogg"));
    server.on("HEAD", "/audio/no.ogg", Reply::text(404, {}));

    EXPECT_TRUE(await(checkTranscriptAudio(*client, QStringLiteral("yes"))));
    // The probe accepts anything, unlike the download, which prefers audio/ogg.
    EXPECT_EQ(server.lastRequest().header("Accept"), QByteArray("*/*"));
    EXPECT_FALSE(await(checkTranscriptAudio(*client, QStringLiteral("no"))));
    EXPECT_FALSE(await(checkTranscriptAudio(*client, QStringLiteral("  "))));
    // Three probes but two requests: the blank id is answered with false without asking the
    // server.
    EXPECT_EQ(server.requestCount(), 2);
    // The probe's 404 leaves the workspace alone.
    EXPECT_TRUE(context.reportedFailures.isEmpty());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcript audio unavailable (not found).")).size(), 1);
}

TEST_F(TranscriptAudioTest, FailureStatusesReachTheWorkspaceOnlyWhereTheyShould)
{
    server.on("GET", "/audio/{file}", Reply::text(404, {}));
    server.on("HEAD", "/audio/{file}", Reply::text(403, {}));

    EXPECT_TRUE(errorAs<APIError>(failureOf(downloadTranscriptAudio(*client, QStringLiteral("f1")))));
    // The download passes its 404 on to the context, whereas the probe in the test above kept a
    // 404 to itself.
    EXPECT_EQ(context.reportedFailures, QList<int>{404});
    EXPECT_FALSE(await(checkTranscriptAudio(*client, QStringLiteral("f1"))));
    EXPECT_EQ(context.reportedFailures, (QList<int>{404, 403}));
    // The fake context answers a 403 by dropping the organization, which puts the next probe in
    // the personal workspace.
    EXPECT_EQ(context.organization, std::nullopt);

    // In the personal workspace no header is sent and nothing is reported.
    context.reportedFailures.clear();
    EXPECT_FALSE(await(checkTranscriptAudio(*client, QStringLiteral("f1"))));
    EXPECT_EQ(server.lastRequest().header("X-Workspace-UUID"), QByteArray());
    EXPECT_TRUE(context.reportedFailures.isEmpty());
}

// Ids with slashes and dots must neither lead out of the download folder nor produce a hidden
// file, and on the wire they must stay one path segment.
TEST_F(TranscriptAudioTest, HostileIdsStayInsideTheFolder)
{
    server.on("GET", "/audio/{file}", Reply::text(200, "x", "audio/ogg"));
    const QString folder = QFileInfo(transcriptAudioFolder()).absoluteFilePath();

    for (const char *id : {"../x", "a/b", "..", "./.hidden"}) {
        const QUrl file = await(downloadTranscriptAudio(*client, QString::fromLatin1(id)));
        EXPECT_EQ(QFileInfo(file.toLocalFile()).absolutePath(), folder) << id;
        EXPECT_FALSE(QFileInfo(file.toLocalFile()).fileName().startsWith(QLatin1Char('.'))) << id;
    }
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].rawPath, QByteArray("/audio/..%2Fx.ogg"));
    EXPECT_EQ(sent[1].rawPath, QByteArray("/audio/a%2Fb.ogg"));
    // The id ".." is harmless in the address because the suffix is added to it: "..", then ".ogg",
    // gives "...ogg", which is no dot segment.
    EXPECT_EQ(sent[2].rawPath, QByteArray("/audio/...ogg"));
    // Four ids, four files, counted with hidden ones, so no download overwrote another.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(TranscriptAudioTest, AnUnusableFolderThrowsAndLeavesNoFile)
{
    server.on("GET", "/audio/{file}", Reply::text(200, "abc", "audio/ogg"));
    // A plain file where the folder belongs: it cannot be created.
    QDir().mkpath(QFileInfo(transcriptAudioFolder()).absolutePath());
    QFile blocker(transcriptAudioFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_TRUE(errorAs<FileWriteError>(failureOf(downloadTranscriptAudio(*client, QStringLiteral("f1")))));
    // The failed download must leave the blocking file as it was, not replace it with a folder.
    EXPECT_TRUE(QFileInfo(transcriptAudioFolder()).isFile());
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Transcript audio downloaded.")).isEmpty());
    QFile::remove(transcriptAudioFolder());
}

// The reset gives the context a new session while the 401 is still held. When the reply arrives it
// belongs to the old session, so the call ends as cancelled: no refresh, no second request, and
// nothing reported to the new session.
TEST_F(TranscriptAudioTest, ASignOutDuringTheTransferEndsQuietlyWithoutRetry)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/audio/{file}", Reply::text(401, {}).heldBy(gate));

    auto task = downloadTranscriptAudio(*client, QStringLiteral("f1"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    context.reset();
    gate->release();

    EXPECT_TRUE(errorAs<CancellationError>(failureOf(std::move(task))));
    EXPECT_EQ(tokens.refreshes, 0);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(context.reportedFailures.isEmpty());
}

TEST_F(TranscriptAudioTest, BlankIdSendsNothing)
{
    const auto error = errorAs<APIError>(failureOf(downloadTranscriptAudio(*client, QStringLiteral(" "))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), APIError::Kind::InvalidResponse);
    // Counting token requests shows that the call stops before it even asks for a token, a step
    // ahead of the network.
    EXPECT_EQ(tokens.tokenRequests, 0);
}

TEST(TranscriptAudioHeaderSummaryTest, FallbacksAndLookups)
{
    // Without headers, the content type and length read "unknown" and the rest read "none".
    EXPECT_EQ(transcriptAudioHeaderSummary(200, {}),
              QStringLiteral("status=200 contentType=unknown contentLength=unknown etag=none lastModified=none "
                             "cacheControl=none acceptRanges=none requestId=none"));
    // Header names match in any letter case. When both request id headers are present,
    // X-Amz-Request-Id wins although it comes later in the list: r1 is shown, not r2.
    EXPECT_EQ(transcriptAudioHeaderSummary(206, {{"content-type", "audio/ogg"}, {"Content-Length", "3"}, {"etag", "\"e\""},
                                                 {"Last-Modified", "d"}, {"Cache-Control", "c"}, {"Accept-Ranges", "bytes"},
                                                 {"x-request-id", "r2"}, {"X-Amz-Request-Id", "r1"}}),
              QStringLiteral("status=206 contentType=audio/ogg contentLength=3 etag=\"e\" lastModified=d "
                             "cacheControl=c acceptRanges=bytes requestId=r1"));
}

} // namespace
