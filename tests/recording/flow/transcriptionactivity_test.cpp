#include "api/endpoints/uploadendpoints.h"
#include "core/notificationhub.h"
#include "recording/flow/transcriptionactivity.h"
#include "standin/gate.h"
#include "testsupport.h"
#include "uploadtestsupport.h"

#include <QSignalSpy>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// An activity on a manual clock whose status provider asks the stand-in for "u1"'s status; each
/// status request takes the next answer of `answers` (the last one repeats).
class TranscriptionActivityTest : public UploadTest {
protected:
    void SetUp() override
    {
        UploadTest::SetUp();
        server.on("GET", "/v1/uploads/{id}/status", [this](const RecordedRequest &) {
            const int index = std::min<int>(served++, int(answers.size()) - 1);
            return answers.at(index);
        });
    }

    void TearDown() override
    {
        // Polls and notices sleep on the manual clock: end them while it still exists.
        activity.reset();
        processEventsFor(50ms);
    }

    void track(const QString &id = QStringLiteral("u1"))
    {
        APIClient *api = client.get();
        activity.trackUpload(id, QStringLiteral("Quendel_take.wav"), {}, [api, id] {
            return fetchUploadStatus(*api, id, std::nullopt);
        });
    }

    static Reply status(const char *value) { return Reply::json(200, {{"processing_status", value}}); }

    int statusRequests() const { return server.requests("GET", "/v1/uploads/{id}/status").size(); }

    TranscriptionActivityItem item() const { return activity.items().value(0); }

    /// Waits for the `count`th status request to have been answered and applied.
    bool answered(int count, const QString &message)
    {
        return waitUntil([&] { return statusRequests() == count && item().message == message; });
    }

    /// Advances the clock and gives a poll that became due the time to send its request.
    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        processEventsFor(100ms);
    }

    ManualClock clock;
    TranscriptionActivity activity{clock};
    std::vector<Reply> answers;
    std::atomic<int> served{0};
};

const QString transcribing = QStringLiteral("Transcribing audio…");
const QString reconnecting = QStringLiteral("Reconnecting to check transcription…");

TEST_F(TranscriptionActivityTest, PollsEveryThreeSecondsAndFifteenAfterAConnectionFailure)
{
    answers = {status("processing"), Reply::json(500, {{"error", "down"}}), status("processing")};
    track();
    // The first request goes out at once.
    ASSERT_TRUE(answered(1, transcribing));
    EXPECT_FALSE(item().hasError);

    advance(2999ms);
    EXPECT_EQ(statusRequests(), 1);
    advance(1ms);
    ASSERT_TRUE(answered(2, reconnecting));
    EXPECT_TRUE(item().hasError);
    EXPECT_FALSE(item().isFinished);
    EXPECT_EQ(item().detail, QStringLiteral("Audio is already uploaded. Progress will update when the connection returns."));

    advance(14999ms);
    EXPECT_EQ(statusRequests(), 2);
    advance(1ms);
    ASSERT_TRUE(answered(3, transcribing));
    EXPECT_FALSE(item().hasError);

    // Back to the short interval.
    advance(3000ms);
    EXPECT_TRUE(waitUntil([&] { return statusRequests() == 4; }));
}

TEST_F(TranscriptionActivityTest, RefusedAccessEndsPollingWithStatusUnavailable)
{
    for (int code : {401, 403, 404}) {
        SCOPED_TRACE(code);
        activity.reset();
        server.clearRequests();
        served = 0;
        answers = {Reply::json(code, {{"error", "no"}})};
        track();
        // (A 401 is asked once more by the client itself, after a refreshed token.)
        ASSERT_TRUE(waitUntil([&] { return item().message == QStringLiteral("Status unavailable"); }));
        EXPECT_TRUE(item().isFinished);
        EXPECT_TRUE(item().hasError);
        EXPECT_EQ(item().detail, QStringLiteral("Audio was uploaded. Sign in to its workspace to check progress."));
        const int asked = statusRequests();
        advance(60s);
        EXPECT_EQ(statusRequests(), asked);
    }
}

TEST_F(TranscriptionActivityTest, CompletedPostsTheFinishNotificationOnceAndTheItemLeaves)
{
    QSignalSpy notices(&NotificationHub::instance(), &NotificationHub::notified);
    answers = {status("completed")};
    track();
    track(); // already followed: no second poll
    ASSERT_TRUE(answered(1, QStringLiteral("Transcript ready")));
    EXPECT_TRUE(item().isReady);
    EXPECT_TRUE(item().isEmphasized);
    EXPECT_EQ(activity.items().size(), 1);
    advance(30s);
    EXPECT_EQ(statusRequests(), 1);
    int finished = 0;
    for (const QList<QVariant> &notice : notices)
        finished += notice.value(0).toString() == QStringLiteral("quendel.transcriptionDidFinish");
    EXPECT_EQ(finished, 1);
    // The ready item was removed when its notice ended.
    EXPECT_TRUE(activity.items().isEmpty());
}

TEST_F(TranscriptionActivityTest, StatusTableAndNotices)
{
    const struct {
        const char *status;
        QString message;
        bool hasError;
        bool isFinished;
    } cases[] = {
        {"blocked", QStringLiteral("Plan limit reached"), true, true},
        {"failed", QStringLiteral("Transcription failed"), true, true},
        {"unavailable", QStringLiteral("Transcript unavailable"), true, true},
        {"Completed", QStringLiteral("Waiting for transcription…"), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        activity.reset();
        served = 0;
        server.clearRequests();
        answers = {status(c.status)};
        track();
        ASSERT_TRUE(waitUntil([&] { return statusRequests() == 1; }));
        processEventsFor(50ms);
        EXPECT_EQ(item().message, c.message);
        EXPECT_EQ(item().hasError, c.hasError);
        EXPECT_EQ(item().isFinished, c.isFinished);
        // A notice ends after its time; an error stays emphasized.
        advance(6s);
        EXPECT_EQ(item().isEmphasized, c.hasError);
    }
}

TEST_F(TranscriptionActivityTest, ResetDuringARequestIgnoresItsAnswer)
{
    auto gate = std::make_shared<Gate>();
    answers = {status("processing").heldBy(gate)};
    track();
    ASSERT_TRUE(waitUntil([&] { return statusRequests() == 1; }));
    activity.reset();
    gate->release();
    processEventsFor(200ms);
    EXPECT_TRUE(activity.items().isEmpty());
    advance(10s);
    EXPECT_EQ(statusRequests(), 1);
}

} // namespace
