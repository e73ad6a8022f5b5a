// The summary of the selected transcript and the polling of its service job on the manual clock.

#include "libraryfixture.h"
#include "scriptedjob.h"
#include "transcripts/library/jobpolldelay.h"

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

using namespace std::chrono_literals;

TEST(JobPollDelayTest, PauseFollowsTheTimeSincePollingStarted)
{
    const std::pair<double, std::chrono::seconds> cases[] = {
        {-1, 10s}, {0, 1s}, {14.9, 1s}, {15, 2s}, {94.9, 2s}, {95, 3s}, {238.9, 3s}, {239, 10s}, {5000, 10s},
    };
    for (const auto &[elapsed, pause] : cases)
        EXPECT_EQ(jobPollDelay(elapsed), pause) << "elapsed " << elapsed;
}

class SummaryRequestTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        serveLibrary({{2}, {1}});
        selectAndSettle(Row{1});
        server.clearRequests();
        start = clock.now();
    }

    void answerSummary(const json &body)
    {
        server.on("GET", "/v1/transcript/t-1/summary", Reply::json(200, body));
    }
    int jobPolls() const { return requestCount("GET", "/v1/job/j"); }
    /// Waits until `count` polls were answered and the model has read the last one.
    void expectJobPolls(int count)
    {
        EXPECT_TRUE(waitUntil([&] { return jobPolls() >= count; }, 5s));
        processEventsFor(50ms);
        EXPECT_EQ(jobPolls(), count);
    }
    std::optional<QString> banner() const { return model->detailBannerMessage(); }

    QDateTime start;
};

TEST_F(SummaryRequestTest, QueuedJobIsPolledAtOnceThenEverySecondUntilItsText)
{
    answerSummary({{"code", 201}, {"job_id", "j"}});
    QList<JobAnswer> answers = stillRunning(3);
    answers.append({200, {{"code", 200}, {"text", " S "}}});
    scriptJob(server, "j", answers);

    model->requestSummary(QStringLiteral("t-1"));
    EXPECT_TRUE(model->isSummaryLoading());
    expectJobPolls(1);
    for (int poll = 2; poll <= 4; ++poll) {
        EXPECT_TRUE(model->isSummaryLoading());
        clock.advance(999ms);
        expectJobPolls(poll - 1);
        clock.advance(1ms);
        expectJobPolls(poll);
    }
    EXPECT_EQ(model->summaryText(), QStringLiteral("S"));
    EXPECT_FALSE(model->isSummaryLoading());
    EXPECT_EQ(banner(), std::nullopt);
}

TEST_F(SummaryRequestTest, TimeLimitIsTestedBeforeEachPollOnly)
{
    answerSummary({{"code", 201}, {"job_id", "j"}});
    scriptJob(server, "j", stillRunning(1));
    model->requestSummary(QStringLiteral("t-1"));
    expectJobPolls(1);

    // A poll sent at 599 s whose answer comes after the limit is still read.
    auto gate = holdNext("GET", "/v1/job/j", [](const standin::RecordedRequest &) {
        return Reply::json(200, {{"code", 200}, {"text", "Late"}});
    });
    clock.setNow(start.addSecs(599));
    EXPECT_TRUE(waitUntil([&] { return jobPolls() == 2; }, 5s));
    clock.setNow(start.addSecs(601));
    gate->release();
    EXPECT_TRUE(waitUntil([&] { return model->summaryText().has_value(); }, 5s));
    EXPECT_EQ(model->summaryText(), QStringLiteral("Late"));
    EXPECT_FALSE(model->isSummaryLoading());
}

TEST_F(SummaryRequestTest, AtSixHundredSecondsNoPollGoesOutAndTheFailureShows)
{
    answerSummary({{"code", 201}, {"job_id", "j"}});
    scriptJob(server, "j", stillRunning(1));
    model->requestSummary(QStringLiteral("t-1"));
    expectJobPolls(1);

    clock.setNow(start.addSecs(600));
    EXPECT_TRUE(waitUntil([&] { return !model->isSummaryLoading(); }, 5s));
    expectJobPolls(1);
    EXPECT_EQ(banner(), QStringLiteral("Unable to load summary."));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Summary polling timed out for job j.")).size(), 1);
}

TEST_F(SummaryRequestTest, FirstAnswersThatAreNoResult)
{
    struct Case {
        const char *name;
        json body;
        QString banner;
        QString logLine;
    };
    const Case cases[] = {
        {"blank text", {{"code", 200}, {"text", "  "}}, QStringLiteral("Unable to load summary."),
         QStringLiteral("Summary response invalid. code=200.")},
        {"no code", {{"text", "S"}}, QStringLiteral("Unable to load summary."),
         QStringLiteral("Summary response code=-1 jobId=<none>")},
        {"job without id", {{"code", 201}, {"job_id", ""}}, QStringLiteral("Unable to load summary."),
         QStringLiteral("Summary response invalid. code=201.")},
        {"transcript with an empty summary", {{"code", 500}, {"transcript", {{"id", 1}, {"uuid", "t-1"}, {"headline", "New"}, {"summary", " "}}}},
         QStringLiteral("Summary not available."), QStringLiteral("Summary transcript empty.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerSummary(c.body);
        model->requestSummary(QStringLiteral("t-1"));
        EXPECT_TRUE(waitUntil([&] { return !model->isSummaryLoading(); }, 5s));
        EXPECT_EQ(model->summaryText(), std::nullopt);
        EXPECT_EQ(banner(), c.banner);
        EXPECT_FALSE(log.linesContaining(c.logLine).isEmpty());
    }
    // The answer's transcript replaced the detail although its code was not 200.
    ASSERT_TRUE(model->selectedTranscriptDetail());
    EXPECT_EQ(model->selectedTranscriptDetail()->headline, QStringLiteral("New"));
    EXPECT_EQ(jobPolls(), 0);
}

TEST_F(SummaryRequestTest, SelectingAnotherTranscriptStopsThePollingQuietly)
{
    answerSummary({{"code", 201}, {"job_id", "j"}});
    scriptJob(server, "j", stillRunning(1));
    model->requestSummary(QStringLiteral("t-1"));
    expectJobPolls(1);

    selectAndSettle(Row{2});
    clock.advance(30s);
    expectJobPolls(1);
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_FALSE(model->isSummaryLoading());
}

TEST_F(SummaryRequestTest, RoleWithoutSummarizeIsRefusedWithoutARequest)
{
    json detail = rowJson(Row{1});
    detail["effectivePermissions"] = {{"summarize", false}, {"view", true}};
    server.on("GET", "/v1/transcript/t-1", Reply::json(200, {{"transcript", detail}}));
    selectAndSettle(Row{1});
    server.clearRequests();

    model->requestSummary(QStringLiteral("t-1"));
    processEventsFor(100ms);
    EXPECT_EQ(requestCount("GET", "/v1/transcript/t-1/summary"), 0);
    EXPECT_EQ(banner(), QStringLiteral("Your workspace role cannot summarize this transcript."));
    EXPECT_FALSE(model->isSummaryLoading());
}

} // namespace
