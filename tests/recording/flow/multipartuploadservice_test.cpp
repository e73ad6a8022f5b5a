/*
 * Runs MultipartUploadService against a scripted HTTP server and checks the whole exchange: the
 * init request, the sending of bytes to the store, the part address requests and the closing
 * completion call. A typical test registers its replies first, because the service picks its path
 * from what init returns, then runs the upload to its result or failure. After that it reads back
 * the recorded requests, the log lines and the callback values kept in the fixture. Two tests need
 * no exchange and check the address rule and the choice between single and multipart directly.
 */
#include "api/apierror.h"
#include "api/taskfailure.h"
#include "recording/flow/multipartuploaderror.h"
#include "recording/flow/multipartuploadservice.h"
#include "recording/flow/presignedputsender.h"
#include "recording/flow/presignedupload.h"
#include "testsupport.h"
#include "uploadtestsupport.h"

#include <QFileInfo>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

// GoogleTest builds a new fixture for each test, so the callback records start empty there. Within
// one test they add up over several uploads, and clearRequests() on the server does not reset
// them.
class MultipartUploadServiceTest : public UploadTest {
protected:
    void SetUp() override
    {
        // The base goes first because the next lines dereference client and register a route on
        // server.
        UploadTest::SetUp();
        service = std::make_unique<MultipartUploadService>(*client);
        // Completion succeeds by default, so tests script only init, part addresses and the store.
        // A test that expects no completion must therefore check that completions() is empty.
        server.on("POST", "/v1/uploads/{id}/complete", Reply::json(200, nlohmann::json::object()));
    }

    /// An upload of `path` (its length read from a 2.5 s WAVE file) that notes every callback.
    RecordingUpload request(const QString &path)
    {
        RecordingUpload upload;
        upload.filePath = path;
        upload.contentType = QStringLiteral("audio/ogg");
        // The duration comes from its own WAVE file, so the uploaded bytes can be plain filler.
        // Its 2.5 s appear as "duration": 2 in the JSON bodies expected below.
        upload.durationSourcePath = writeWave(QStringLiteral("source.wav"), 2.5);
        // The callbacks write into the fixture through this, so an upload has to finish before its
        // test returns.
        upload.onPartStarted = [this](qint64 part, qint64 count) { partsStarted.append({part, count}); };
        upload.onProgress = [this](double fraction) { progress.append(fraction); };
        upload.onFinalizing = [this] { ++finalizings; };
        return upload;
    }

    // Asks the server afresh on each call, so the result reflects any clearRequests() before it.
    // It covers PUT alone; a store request with another method has to be queried separately.
    QList<RecordedRequest> puts() const { return server.requests("PUT", "/store/{name}"); }
    QList<RecordedRequest> completions() const { return server.requests("POST", "/v1/uploads/{id}/complete"); }

    std::unique_ptr<MultipartUploadService> service;
    QList<QPair<qint64, qint64>> partsStarted;
    QList<double> progress;
    int finalizings = 0;
};

std::optional<MultipartUploadError> uploadError(const std::exception_ptr &failure)
{
    return errorAs<MultipartUploadError>(failure);
}

TEST_F(MultipartUploadServiceTest, SinglePutCarriesNoCredentialsAndCompletesWithTheUnquotedETag)
{
    // The id holds a "/" and a space: it must reach the completion as one path segment.
    server.on("POST", "/v1/uploads/init",
              Reply::json(200, {{"upload_type", "SINGLE"}, {"url", storeURL(QStringLiteral("single"))},
                                {"upload_id", "up 1/x"}}));
    // The store sends the ETag in quotes, while the completion below expects a bare abc. The
    // single path strips the quotes; the multipart path leaves them on.
    acceptPuts([](const QString &) { return QByteArray("\"abc\""); });
    const QByteArray bytes(5000, 'o');

    const auto id = await(service->upload(request(writeFile(QStringLiteral("take.ogg"), bytes))));

    EXPECT_EQ(id, QStringLiteral("up 1/x"));
    const auto init = server.requests("POST", "/v1/uploads/init").value(0).jsonBody();
    // The whole object is compared, so an extra field would fail too, such as a workspace on this
    // upload that has none.
    EXPECT_EQ(init, (nlohmann::json{{"filename", "take.ogg"}, {"content_type", "audio/ogg"}, {"file_size", 5000},
                                    {"duration", 2}}));
    ASSERT_EQ(puts().size(), 1);
    const RecordedRequest put = puts().first();
    EXPECT_EQ(put.method, QByteArray("PUT"));
    EXPECT_EQ(put.body, bytes);
    // A presigned address carries its authorization in the query, and S3 refuses a request that
    // also brings an Authorization header. An empty value here means that no such header was sent.
    EXPECT_EQ(put.header("Authorization"), QByteArray());
    EXPECT_EQ(put.header("Content-Type"), QByteArray());
    ASSERT_EQ(completions().size(), 1);
    const RecordedRequest completion = completions().first();
    // The raw path is compared because decoding would hide the difference: the space must travel
    // as %20 and the slash as %2F, or the id would split into two segments.
    EXPECT_EQ(completion.rawPath, QByteArray("/v1/uploads/up%201%2Fx/complete"));
    EXPECT_EQ(completion.jsonBody(), (nlohmann::json{{"upload_type", "single"}, {"etag", "abc"},
                                                     {"parts", nlohmann::json::array()}, {"file_size", 5000},
                                                     {"duration", 2}}));
    // A single upload reports itself as part 1 of 1, so listeners get the same callback on both
    // paths.
    EXPECT_EQ(partsStarted, (QList<QPair<qint64, qint64>>{{1, 1}}));
    EXPECT_EQ(finalizings, 1);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
}

TEST_F(MultipartUploadServiceTest, SingleReplyMethodAndMissingETag)
{
    // "post" goes out in capitals; an answer without ETag leaves "etag" out of the completion.
    server.on("POST", "/v1/uploads/init",
              Reply::json(200, {{"url", storeURL(QStringLiteral("single"))}, {"method", "post"}, {"upload_id", "u2"}}));
    // The store route is scripted for POST, so the upload gets through only if the method named in
    // the init reply is followed. The reply has no ETag header.
    server.on("POST", "/store/{name}", Reply::text(200, {}));

    await(service->upload(request(writeFile(QStringLiteral("take.ogg"), "12345"))));

    EXPECT_EQ(server.requests("POST", "/store/{name}").size(), 1);
    // value(0) yields a default-built request when the list is empty, so a missing completion ends
    // in a failed comparison and not in an out-of-range access.
    EXPECT_EQ(completions().value(0).jsonBody(),
              (nlohmann::json{{"upload_type", "single"}, {"parts", nlohmann::json::array()}, {"file_size", 5},
                              {"duration", 2}}));
}

TEST_F(MultipartUploadServiceTest, TenBytesInPartsOfFourGoOutAsFourFourTwo)
{
    // With no upload_type, the part size alone selects multipart. 10 bytes in parts of 4 make
    // three parts, the last one 2 bytes long.
    server.on("POST", "/v1/uploads/init", Reply::json(200, {{"part_size", 4}, {"upload_id", "u-9"}}));
    // The part number from the query goes into the store address, and the store builds its ETag
    // from that name. Part 2 thus gets "e-part2", which ties every ETag in the completion to its
    // own part.
    server.on("POST", "/v1/uploads/{id}/part-url", [this](const RecordedRequest &sent) {
        return Reply::json(200, {{"url", storeURL(QStringLiteral("part") + sent.queryValue(QStringLiteral("part")))}});
    });
    acceptPuts([](const QString &name) { return "\"e-" + name.toUtf8() + "\""; });

    const auto id = await(service->upload(request(writeFile(QStringLiteral("take.ogg"), "0123456789"))));

    EXPECT_EQ(id, QStringLiteral("u-9"));
    QList<QByteArray> bodies;
    for (const RecordedRequest &put : puts()) {
        bodies.append(put.body);
        EXPECT_EQ(put.header("Authorization"), QByteArray());
        EXPECT_EQ(put.header("Content-Type"), QByteArray());
    }
    EXPECT_EQ(bodies, (QList<QByteArray>{"0123", "4567", "89"}));
    EXPECT_EQ(partsStarted, (QList<QPair<qint64, qint64>>{{1, 3}, {2, 3}, {3, 3}}));
    // The ETags go back exactly as the store sent them, quotes included.
    EXPECT_EQ(completions().value(0).jsonBody(),
              (nlohmann::json{{"upload_type", "multipart"},
                              {"parts", {{{"part", 1}, {"etag", "\"e-part1\""}}, {{"part", 2}, {"etag", "\"e-part2\""}},
                                         {{"part", 3}, {"etag", "\"e-part3\""}}}},
                              {"file_size", 10}, {"duration", 2}}));
    EXPECT_EQ(finalizings, 1);
    // Progress must count real bytes: taking the short last part as a full 4 would give 12 of 10,
    // or 1.2.
    for (double fraction : progress)
        EXPECT_LE(fraction, 1.0);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
}

TEST_F(MultipartUploadServiceTest, PartRefusedByTheStoreEndsWithoutCompletion)
{
    server.on("POST", "/v1/uploads/init", Reply::json(200, {{"part_size", 4}, {"upload_id", "u-9"}}));
    server.on("POST", "/v1/uploads/{id}/part-url", Reply::json(200, {{"url", storeURL(QStringLiteral("p"))}}));
    server.on("PUT", "/store/{name}", Reply::text(403, "denied"));

    const auto failure = failureOf(service->upload(request(writeFile(QStringLiteral("take.ogg"), "0123456789"))));

    const auto error = uploadError(failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), MultipartUploadError::uploadFailed);
    EXPECT_EQ(error->text(), QStringLiteral("Upload failed with status 403."));
    EXPECT_EQ(log.linesContaining(QStringLiteral("S3 upload failed for part 1 with status 403.")).size(), 1);
    // Three parts were due, so a single PUT shows that the first refusal ends the upload, with no
    // retry and no attempt at parts 2 and 3.
    EXPECT_EQ(puts().size(), 1);
    EXPECT_TRUE(completions().isEmpty());
    EXPECT_EQ(finalizings, 0);
}

TEST_F(MultipartUploadServiceTest, WorkspaceEchoIsCheckedBeforeAnyByteIsSent)
{
    struct Case {
        const char *name;
        nlohmann::json echo; // null: no echo
        bool accepted;
    };
    // WS-A is requested each time. The echo ws-a matches because case is ignored, ws-b does not,
    // and a missing echo counts as a mismatch.
    const Case cases[] = {
        {"same workspace in other letters", "ws-a", true},
        {"another workspace", "ws-b", false},
        {"no echo", nullptr, false},
    };
    acceptPuts([](const QString &) { return QByteArray("\"e\""); });
    server.on("POST", "/v1/uploads/{id}/part-url", Reply::json(200, {{"url", storeURL(QStringLiteral("p"))}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing here lets value(0) and the isEmpty() checks below see this case's requests
        // only.
        server.clearRequests();
        nlohmann::json reply{{"part_size", 100}, {"upload_id", "u-w"}};
        if (!c.echo.is_null())
            reply["workspaceUUID"] = c.echo;
        const auto route = server.on("POST", "/v1/uploads/init", Reply::json(200, reply));
        RecordingUpload upload = request(writeFile(QStringLiteral("take.ogg"), "0123456789"));
        upload.workspaceUUID = QStringLiteral("WS-A");

        const auto failure = failureOf(service->upload(std::move(upload)));

        EXPECT_EQ(server.requests("POST", "/v1/uploads/init").value(0).header("X-Workspace-UUID"), QByteArray("WS-A"));
        if (c.accepted) {
            EXPECT_FALSE(failure);
            // From the echo on, the service's own spelling is used.
            EXPECT_EQ(server.requests("POST", "/v1/uploads/{id}/part-url").value(0).header("X-Workspace-UUID"),
                      QByteArray("ws-a"));
            EXPECT_EQ(completions().value(0).header("X-Workspace-UUID"), QByteArray("ws-a"));
            EXPECT_EQ(completions().value(0).jsonBody().value("workspace_uuid", ""), "ws-a");
        } else {
            const auto error = uploadError(failure);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->text(), QStringLiteral("Invalid upload response."));
            EXPECT_TRUE(puts().isEmpty());
            EXPECT_TRUE(completions().isEmpty());
        }
        server.removeRoute(route);
    }
    // This line comes from the case without an echo, where the absent workspace is logged as
    // "none".
    EXPECT_EQ(log.linesContaining(QStringLiteral("Upload workspace validation failed. requested=WS-A returned=none.")).size(), 1);
}

TEST_F(MultipartUploadServiceTest, AddressesOtherThanHttpsAreRefusedAndWriteNothing)
{
    // Qt's network classes can write local files through a file: address, so a file at this path
    // would reveal that the PUT went through.
    const QString target = folder.filePath(QStringLiteral("overwritten"));
    const std::string addresses[] = {
        QUrl::fromLocalFile(target).toString().toStdString(),
        "http://example.com/upload",
        "ftp://127.0.0.1/upload",
    };
    for (const std::string &address : addresses) {
        SCOPED_TRACE(address);
        const auto route = server.on("POST", "/v1/uploads/init",
                                     Reply::json(200, {{"upload_type", "single"}, {"url", address}, {"upload_id", "u"}}));
        const auto failure = failureOf(service->upload(request(writeFile(QStringLiteral("take.ogg"), "secret"))));
        const auto error = uploadError(failure);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), MultipartUploadError::insecureUploadURL);
        server.removeRoute(route);
    }
    // The same holds for part addresses.
    server.on("POST", "/v1/uploads/init", Reply::json(200, {{"part_size", 4}, {"upload_id", "u"}}));
    // Part addresses arrive only after init has been accepted, so the address check has to run
    // again for them.
    server.on("POST", "/v1/uploads/{id}/part-url", Reply::json(200, {{"url", addresses[0]}}));
    const auto failure = failureOf(service->upload(request(writeFile(QStringLiteral("take.ogg"), "secret"))));
    // The fallback has a different kind, so a missing error fails the comparison and no empty
    // optional is dereferenced.
    EXPECT_EQ(uploadError(failure).value_or(MultipartUploadError(MultipartUploadError::invalidResponse)).kind(),
              MultipartUploadError::insecureUploadURL);

    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(completions().isEmpty());
    EXPECT_EQ(finalizings, 0);
}

TEST_F(MultipartUploadServiceTest, AcceptedUploadAddresses)
{
    const struct {
        const char *address;
        bool accepted;
    } cases[] = {
        {"https://bucket.example.com/a?X-Sig=1", true}, {"HTTPS://bucket.example.com/a", true},
        {"http://127.0.0.1:9000/a", true},              {"http://[::1]:9000/a", true},
        {"http://localhost/a", true},                   {"http://127.0.0.1.example.com/a", false},
        {"http://10.0.0.1/a", false},                   {"file:///etc/passwd", false},
        {"https:///no-host", false},                    {"data:text/plain,x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PresignedPutSender::isAcceptedAddress(QUrl(QString::fromLatin1(c.address))), c.accepted) << c.address;
}

TEST_F(MultipartUploadServiceTest, PathChoiceFollowsTheInitReply)
{
    const QUrl url(QStringLiteral("https://bucket.example.com/a"));
    // Order of precedence: a stated type wins in any letter case, then a part size means
    // multipart, then an address alone means single. With none of them the choice is multipart,
    // and the upload then fails as in the "nothing to go on" case below.
    const struct {
        std::optional<QString> type;
        std::optional<qint64> partSize;
        std::optional<QUrl> url;
        UploadPath path;
    } cases[] = {
        {QStringLiteral("Single"), 4, std::nullopt, UploadPath::Single},
        {QStringLiteral("multipart"), std::nullopt, url, UploadPath::Multipart},
        {std::nullopt, 4, url, UploadPath::Multipart},
        {std::nullopt, std::nullopt, url, UploadPath::Single},
        {std::nullopt, std::nullopt, std::nullopt, UploadPath::Multipart},
    };
    for (const auto &c : cases) {
        MultipartUploadInitResponse reply;
        reply.uploadType = c.type;
        reply.partSize = c.partSize;
        reply.url = c.url;
        EXPECT_EQ(chooseUploadPath(reply), c.path) << c.type.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST_F(MultipartUploadServiceTest, UnusableInitRepliesFailBeforeAnyByteIsSent)
{
    const struct {
        const char *name;
        nlohmann::json reply;
        QString text;
    } cases[] = {
        {"nothing to go on", nlohmann::json::object(), QStringLiteral("Invalid upload response.")},
        {"part size zero", {{"part_size", 0}, {"upload_id", "u"}}, QStringLiteral("Server returned invalid part size 0.")},
        {"part size negative", {{"part_size", -5}, {"upload_id", "u"}},
         QStringLiteral("Server returned invalid part size -5.")},
        {"parts without id", {{"part_size", 4}}, QStringLiteral("Upload ID missing from init response.")},
        {"single without address", {{"upload_type", "single"}}, QStringLiteral("Upload URL missing from init response.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = server.on("POST", "/v1/uploads/init", Reply::json(200, c.reply));
        const auto error = uploadError(failureOf(service->upload(request(writeFile(QStringLiteral("t.ogg"), "0123")))));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text(), c.text);
        server.removeRoute(route);
    }
    // Requests are not cleared inside the loop, so these two checks cover all five replies at
    // once.
    EXPECT_TRUE(puts().isEmpty());
    EXPECT_TRUE(completions().isEmpty());
}

TEST_F(MultipartUploadServiceTest, EmptyFileFailsBeforeAnyRequest)
{
    // The empty file is caught from its size before init is sent, hence the request count of 0.
    const auto error = uploadError(failureOf(service->upload(request(writeFile(QStringLiteral("t.ogg"), {})))));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("Unable to determine file size for upload."));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(MultipartUploadServiceTest, PersonalSingleUploadWithoutIdIsKeptWithoutCompletion)
{
    server.on("POST", "/v1/uploads/init", Reply::json(200, {{"url", storeURL(QStringLiteral("s"))}}));
    acceptPuts([](const QString &) { return QByteArray(); });

    const auto id = await(service->upload(request(writeFile(QStringLiteral("t.ogg"), "0123"))));
    // With no id there is nothing to complete, yet the upload counts as a success: the result is
    // an empty optional and onFinalizing still runs once.
    EXPECT_EQ(id, std::nullopt);
    EXPECT_TRUE(completions().isEmpty());
    EXPECT_EQ(finalizings, 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("omitted upload_id")).size(), 1);

    // With a workspace the same reply is an error.
    server.on("POST", "/v1/uploads/init",
              Reply::json(200, {{"url", storeURL(QStringLiteral("s"))}, {"workspaceUUID", "w"}}));
    // The echoed "w" matches the requested workspace, so the workspace check passes and the
    // missing id is what fails.
    RecordingUpload upload = request(writeFile(QStringLiteral("t.ogg"), "0123"));
    upload.workspaceUUID = QStringLiteral("w");
    EXPECT_EQ(uploadError(failureOf(service->upload(std::move(upload))))->kind(), MultipartUploadError::missingUploadId);
}

TEST_F(MultipartUploadServiceTest, DurationIsWholeSecondsOfTheSource)
{
    server.on("POST", "/v1/uploads/init", Reply::json(200, {{"url", storeURL(QStringLiteral("s"))}}));
    acceptPuts([](const QString &) { return QByteArray(); });
    // Seconds are cut off, not rounded: 0.9 gives 0 and 61.99 gives 61.
    for (const auto &[seconds, whole] : {std::pair{0.9, 0}, std::pair{61.99, 61}}) {
        server.clearRequests();
        RecordingUpload upload = request(writeFile(QStringLiteral("t.ogg"), "0123"));
        upload.durationSourcePath = writeWave(QStringLiteral("d.wav"), seconds);
        await(service->upload(std::move(upload)));
        // The default of -1 tells a missing duration field apart from a real 0.
        EXPECT_EQ(server.requests("POST", "/v1/uploads/init").value(0).jsonBody().value("duration", -1), whole) << seconds;
    }
}

} // namespace
