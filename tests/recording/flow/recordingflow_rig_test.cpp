// The whole road of a recording on the test sound server: capture, pause, send (merge, ffmpeg,
// upload to the stand-in), then the transcription's status until the local files are gone.

#include "recording/audiofixtures.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/recordingdestination.h"
#include "recording/segmentedrecordingsessioncontroller.h"
#include "testsupport.h"
#include "uploadtestsupport.h"

#include <QDir>
#include <QProcess>
#include <cmath>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// The real session, counting its finalizations and measuring the file each one returns.
class CountingSession : public RecordingSessionControlling {
public:
    void setLevelUpdateHandler(LevelHandler handler) override { m_session.setLevelUpdateHandler(std::move(handler)); }
    QCoro::Task<void> start() override { return m_session.start(); }
    QCoro::Task<void> pause() override { return m_session.pause(); }
    QCoro::Task<void> discard() override { return m_session.discard(); }
    bool hasActiveRecorder() const override { return m_session.hasActiveRecorder(); }
    // The count goes up before the wait, so an attempt that throws is counted as well. The length
    // is frames divided by sample rate: 144000 frames at 48000 Hz give 3.0 s. A file that cannot
    // be read as audio leaves `finalizedSeconds` as it was.
    QCoro::Task<QString> finalize() override
    {
        ++finalizes;
        auto finalizing = m_session.finalize();
        const QString path = co_await std::move(finalizing);
        if (const auto info = audioFileInfo(path))
            finalizedSeconds = double(info->frames) / double(info->sampleRate);
        co_return path;
    }

    int finalizes = 0;
    // -1 stands for "no readable file yet", which fails the lower bound the test sets.
    double finalizedSeconds = -1;

private:
    SegmentedRecordingSessionController m_session;
};

// Asks ffprobe for the codec and channel count as plain `key=value` lines. Its error messages go
// to stderr and are not in the result, so a file it cannot read fails the comparison instead of
// matching by chance.
QString probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=codec_name,channels"), QStringLiteral("-of"),
                                              QStringLiteral("default=noprint_wrappers=1"), path});
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

class RecordingFlowRigTest : public UploadTest {};

TEST_F(RecordingFlowRigTest, ToneIsRecordedSentAsOggOpusAndCleanedUp)
{
    server.on("POST", "/v1/uploads/init",
              Reply::json(200, {{"upload_type", "single"}, {"url", storeURL(QStringLiteral("object"))},
                                {"upload_id", "rig-1"}}));
    // This single answer is used before the lasting one above: the first init gets the 500, the
    // second gets the upload URL.
    server.once("POST", "/v1/uploads/init", Reply::json(500, {{"error", "busy"}}));
    acceptPuts([](const QString &) { return QByteArray("\"etag\""); });
    server.on("POST", "/v1/uploads/{id}/complete", Reply::json(200, nlohmann::json::object()));
    server.on("GET", "/v1/uploads/{id}/status", Reply::json(200, {{"processing_status", "completed"}}));

    std::shared_ptr<CountingSession> session;
    RecordingViewModelEnvironment environment;
    // The factory also stores the session in the test's variable, so `session` is null until the
    // first primary action has started a recording. It is declared before the model and therefore
    // outlives it.
    environment.makeSession = [&session] { return session = std::make_shared<CountingSession>(); };
    auto model = std::make_unique<RecordingViewModel>(client.get(), &context, environment);

    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    writeTone(tone, TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32}, 3.0, 440.0, 0.5);
    model->performPrimaryAction();
    // Waiting for the busy flag matters as much as the state: a primary action that arrives while
    // the model is busy does not pause. The tone is played only after this, when capture is
    // running.
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == RecordingHUDState::Recording && !model->isBusy(); }, 30s))
        << model->errorMessage().toStdString();
    ASSERT_TRUE(playInto(QStringLiteral("micsink"), tone));
    model->performPrimaryAction();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == RecordingHUDState::Paused && !model->isBusy(); }, 30s));
    EXPECT_FALSE(model->hasError()) << model->errorMessage().toStdString();

    // The first upload fails; the retry sends the same finalized recording.
    model->sendFromHUD();
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == RecordingHUDState::Failed && !model->isBusy(); }, 60s));
    model->sendFromHUD();
    // Any end of the send is accepted here, so that a second failure is reported with its message
    // by the next assertion and not as a timeout.
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy() && model->hudState() != RecordingHUDState::Uploading; }, 60s));
    ASSERT_EQ(model->hudState(), RecordingHUDState::Done) << model->errorMessage().toStdString();
    EXPECT_EQ(session->finalizes, 1);

    const auto inits = server.requests("POST", "/v1/uploads/init");
    ASSERT_EQ(inits.size(), 2);
    // A lower bound only, because the capture also spans the waits around the playback.
    EXPECT_GE(session->finalizedSeconds, 2.5);
    // The duration is sent in whole seconds, rounded down: a file of 3.7 s is announced as 3. A
    // missing field reads as -1 and cannot match.
    EXPECT_EQ(inits.last().jsonBody().value("duration", -1), qint64(std::floor(session->finalizedSeconds)));
    const auto puts = server.requests("PUT", "/store/{name}");
    // One upload for two sends: the attempt whose init failed never reached the store.
    ASSERT_EQ(puts.size(), 1);
    // The bytes the server received are probed, not the local conversion, so damage on the way
    // would show.
    const QString received = writeFile(QStringLiteral("received.ogg"), puts.first().body);
    EXPECT_EQ(probe(received), QStringLiteral("codec_name=opus\nchannels=1"));

    // The transcript is ready at the first status request: every local file of the recording goes.
    const QDir recordings(recordingsFolderPath());
    EXPECT_TRUE(waitUntil([&] { return recordings.entryList(QDir::Files).isEmpty(); }, 20s))
        << recordings.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    model->transcriptionActivity().reset();
}

} // namespace
