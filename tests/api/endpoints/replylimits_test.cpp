// Replies that never end, or that inflate without end, against the generic request (a background
// poll) and a transcript's audio: each stops at its limit with a clear error, while memory and the
// event loop stay bounded.

#include "endpointtestsupport.h"
#include "api/endpoints/sortingendpoints.h"
#include "api/endpoints/transcriptaudio.h"
#include "core/transfererror.h"
#include "eventloopwatch.h"
#include "peakmemory.h"
#include "standin/hostilereplies.h"

#include <QDir>
#include <functional>

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

std::string describe(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return errorText(error).toStdString();
    }
    return "no failure";
}

/// What memory may grow by beyond the limit: one read, and the allocator's and the test's own noise.
constexpr qint64 slackBytes = 16 * 1024 * 1024;

struct HostileBody {
    const char *name;
    std::function<Reply(qint64 pastBytes)> reply;
};

class ReplyLimitTest : public EndpointTest, public ::testing::WithParamInterface<HostileBody> {
protected:
    void SetUp() override
    {
        EndpointTest::SetUp();
        QDir(transcriptAudioFolder()).removeRecursively();
    }

    /// Runs `task` to its end; gives its failure, the memory it added at its peak and the longest
    /// main-thread turn meanwhile.
    template <typename T>
    std::tuple<std::exception_ptr, qint64, double> measured(QCoro::Task<T> &&task)
    {
        resetPeakMemory();
        const qint64 before = peakMemoryBytes();
        EventLoopWatch watch;
        std::exception_ptr failure = failureOf(std::move(task));
        return {failure, peakMemoryBytes() - before, watch.longestBusyMs()};
    }
};

TEST_P(ReplyLimitTest, ABackgroundPollEndsTooLargeAtItsLimit)
{
    server.on("GET", "/v1/collection-sorting/pending", GetParam().reply(2 * APIRequest::defaultMaxReplyBytes));

    const auto [failure, grown, longestTurnMs] = measured(fetchPendingSorting(*client));

    EXPECT_TRUE(errorAs<ReplyTooLargeError>(failure)) << describe(failure);
    EXPECT_LE(grown, peakMemoryBound(APIRequest::defaultMaxReplyBytes + slackBytes)) << grown;
    EXPECT_LT(longestTurnMs, 50.0);
    EXPECT_EQ(log.linesContaining(QStringLiteral("collection-sorting/pending passed")).size(), 1);
}

TEST_P(ReplyLimitTest, TranscriptAudioIsStreamedToItsLimitAndLeavesNoFile)
{
    // Written to disk as it arrives: memory holds a read, never the audio.
    constexpr qint64 limit = 64 * 1024 * 1024;
    server.on("GET", "/audio/{file}", GetParam().reply(2 * limit));
    const QUrl address = *transcriptAudioURL(*client, QStringLiteral("f1"));

    const auto [failure, grown, longestTurnMs] =
        measured(downloadAudioFile(*client, address, QStringLiteral("f1"), std::nullopt, limit));

    EXPECT_TRUE(errorAs<ReplyTooLargeError>(failure)) << describe(failure);
    EXPECT_LE(grown, peakMemoryBound(slackBytes)) << grown;
    EXPECT_LT(longestTurnMs, 50.0);
    EXPECT_TRUE(QDir(transcriptAudioFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, ReplyLimitTest,
    ::testing::Values(HostileBody{"Endless", [](qint64) { return Reply::endless("0123456789abcdef"); }},
                      HostileBody{"Compressed", [](qint64 inflated) { return compressedBomb(inflated); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EndpointTest, CompressedAudioIsStoredInflated)
{
    QByteArray audio = "OggS";
    for (int i = 0; audio.size() < 1'000'000; ++i)
        audio += QByteArray::number(i * 7919);
    server.on("GET", "/audio/{file}", gzipped(audio, "audio/ogg"));

    const QUrl file = await(downloadTranscriptAudio(*client, QStringLiteral("f1")));

    EXPECT_EQ(readFile(file.toLocalFile()), audio);
}

} // namespace
