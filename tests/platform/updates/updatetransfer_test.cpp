// Fetching the update feed from the stand-in: a feed that drips is ended at its deadline, one that
// inflates past the limit is stopped there, and a compressed feed is read whole.

#include "platform/updates/updatetransfer.h"

#include "core/transfererror.h"
#include "platform/updates/updateerror.h"
#include "standin/hostilereplies.h"
#include "standin/standinserver.h"
#include "taskfailure.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

using namespace std::chrono_literals;

class UpdateTransferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    QCoro::Task<QByteArray> fetch(const char *path)
    {
        return transfer.fetch(QNetworkRequest(QUrl(server.baseUrl().toString() + QLatin1String(path))), CancellationToken());
    }

    standin::StandinServer server;
    UpdateTransfer transfer{nullptr, 700ms};
};

TEST_F(UpdateTransferTest, AFeedThatDripsEndsAtItsDeadline)
{
    server.on("GET", "/appcast.xml", standin::dripping("<", 100ms, "application/rss+xml"));

    EXPECT_TRUE(test::errorAs<TransferDeadlineError>(test::failureOf(fetch("/appcast.xml"))));
}

TEST_F(UpdateTransferTest, AFeedThatInflatesPastTheLimitIsTooLarge)
{
    server.on("GET", "/appcast.xml", standin::compressedBomb(4 * UpdateTransfer::maximumFeedSize, "application/rss+xml"));

    const auto error = test::errorAs<UpdateError>(test::failureOf(fetch("/appcast.xml")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), UpdateError::Kind::FeedTooLarge);
}

TEST_F(UpdateTransferTest, ACompressedFeedIsReadWhole)
{
    const QByteArray feed = "<rss><channel>" + QByteArray(100'000, ' ') + "</channel></rss>";
    server.on("GET", "/appcast.xml", standin::gzipped(feed, "application/rss+xml"));

    EXPECT_EQ(test::await(fetch("/appcast.xml")), feed);
}

} // namespace
} // namespace quendel
