// Fetching the update feed from the stand-in: a feed that drips is ended at its deadline, one that
// inflates past the limit is stopped there, and a compressed feed is read whole.

#include "platform/updates/updatetransfer.h"

#include "core/transfererror.h"
#include "platform/updates/updateerror.h"
#include "standin/hostileframing.h"
#include "standin/hostilereplies.h"
#include "standin/standinserver.h"
#include "taskfailure.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTemporaryDir>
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

    /// Downloads `path` into a fresh file; the failure, if any.
    std::exception_ptr download(const char *path)
    {
        return test::failureOf(transfer.download(QUrl(server.baseUrl().toString() + QLatin1String(path)),
                                                 folder.filePath(QStringLiteral("package-%1").arg(++downloads)),
                                                 std::nullopt, true, CancellationToken()));
    }

    standin::StandinServer server;
    UpdateTransfer transfer{nullptr, 700ms, 700ms};
    QTemporaryDir folder;
    int downloads = 0;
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

TEST_F(UpdateTransferTest, APackageCutOffOrDrippingEndsAsAFailure)
{
    // A close between chunks ends the download at once; a drip at the package's deadline.
    server.on("GET", "/cut.pkg", standin::cutBetweenChunks(320 * 1024, "application/octet-stream"));
    server.on("GET", "/drip.pkg", standin::dripping("x", 50ms));
    QElapsedTimer clock;
    clock.start();
    const auto cut = test::errorAs<TransferFailureError>(download("/cut.pkg"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->networkErrorCode(), QNetworkReply::RemoteHostClosedError);
    EXPECT_LT(clock.elapsed(), 5000);

    EXPECT_TRUE(test::errorAs<TransferDeadlineError>(download("/drip.pkg")));
}

} // namespace
} // namespace quendel
