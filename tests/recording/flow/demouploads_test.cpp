// The demo stand-in's upload protocol, driven by the application's own upload service: single and
// multipart recordings are stored and completed, and each becomes a transcript that is processing
// until its time has passed and then completed. Bug reports are accepted the same way.

#include "recording/flow/multipartuploadservice.h"
#include "standin/demouploads.h"
#include "testsupport.h"
#include "uploadtestsupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>


using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

class DemoUploadsTest : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        uploads = std::make_shared<DemoUploads>([this](const nlohmann::json &row) { rows.push_back(row); }, 10s, 64 * 1024,
                                                [this] { return now; });
        installUploadRoutes(server, uploads);
        service = std::make_unique<MultipartUploadService>(*client);
    }

    // Asks over HTTP and keeps the whole answer in `lastStatus` for checks on its other fields. An
    // answer without `processing_status` gives an empty string, which is what the test expects for
    // an unknown id.
    QString status(const QString &id)
    {
        nlohmann::json body;
        // Declared before the reply so that it is destroyed after it: the manager is the reply's
        // parent and would otherwise delete it first, leaving the `unique_ptr` to delete it again.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(
            QUrl(server.baseUrl().toString() + QStringLiteral("/v1/uploads/") + id + QStringLiteral("/status")))));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
        lastStatus = body;
        return QString::fromStdString(body.value("processing_status", std::string()));
    }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    std::shared_ptr<DemoUploads> uploads;
    std::vector<nlohmann::json> rows;
    nlohmann::json lastStatus;
    std::unique_ptr<MultipartUploadService> service;
};

TEST_F(DemoUploadsTest, RecordingsAreStoredThenProcessedIntoTheLibrary)
{
    const struct {
        const char *name;
        // 5000 bytes fit in one part; 200 KiB are three parts of 64 KiB and a last one of 8 KiB,
        // so four PUTs.
        qsizetype bytes;
        qsizetype puts;
    } cases[] = {{"single", 5000, 1}, {"multipart", 200 * 1024, 4}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The server's request list runs on across the cases, so each case counts from here: the
        // second starts at 1 and ends at 5.
        const qsizetype putsBefore = server.requests("PUT", "/upload-storage/{id}/{part}").size();
        RecordingUpload upload;
        upload.filePath = writeFile(QStringLiteral("Quendel_take.ogg"), QByteArray(row.bytes, 'o'));
        upload.contentType = QStringLiteral("audio/ogg");
        // The uploaded file is only a run of the letter o, with no audio to measure, so the length
        // comes from a real wave file.
        upload.durationSourcePath = writeWave(QStringLiteral("source.wav"), 1.5);
        upload.workspaceUUID = QStringLiteral("demo-personal");
        const std::optional<QString> id = await(service->upload(upload));
        ASSERT_TRUE(id);
        const QList<RecordedRequest> puts = server.requests("PUT", "/upload-storage/{id}/{part}");
        EXPECT_EQ(puts.size() - putsBefore, row.puts);
        qsizetype stored = 0;
        for (qsizetype i = putsBefore; i < puts.size(); ++i)
            stored += puts[i].body.size();
        EXPECT_EQ(stored, row.bytes);

        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().value("headline", std::string()), "Quendel take");
        EXPECT_EQ(status(*id), QStringLiteral("processing"));
        // One second past the processing time. The clock is not set back, so the second recording
        // starts 11 s later and must count from its own upload.
        now = now.addSecs(11);
        EXPECT_EQ(status(*id), QStringLiteral("completed"));
        // `lastStatus` is the answer to the `status` call just above, the completed one.
        EXPECT_EQ(lastStatus.value("transcript_uuid", std::string()), rows.back().value("uuid", std::string()));
        EXPECT_GT(rows.back().value("available_after", 0), 0) << "it joins the library when processed";
    }
    // One row per recording, however many parts it was sent in.
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(status(QStringLiteral("unknown")), QString());
}

TEST_F(DemoUploadsTest, BugReportsAreAccepted)
{
    QNetworkAccessManager network;
    QNetworkRequest init(QUrl(server.baseUrl().toString() + QStringLiteral("/v1/reports/init")));
    init.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(
        network.post(init, R"({"filename":"report.txt","content_type":"text/plain","file_size":12,"duration":0})"));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const nlohmann::json answer = nlohmann::json::parse(reply->readAll().toStdString());
    EXPECT_EQ(answer.value("upload_type", std::string()), "single");
    const QUrl address(QString::fromStdString(answer.value("url", std::string())));
    EXPECT_EQ(address.host(), QStringLiteral("127.0.0.1"));

    // The body is 12 bytes long, the `file_size` announced in the init request.
    std::unique_ptr<QNetworkReply> put(network.sendCustomRequest(QNetworkRequest(address), "PUT", "a bug report"));
    ASSERT_TRUE(waitUntil([&] { return put->isFinished(); }));
    EXPECT_EQ(put->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_FALSE(put->rawHeader("ETag").isEmpty());
    // `value(0)` gives a default request when none was recorded, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(server.requests("PUT", "/upload-storage/{id}/{part}").value(0).body, QByteArray("a bug report"));
}

} // namespace
