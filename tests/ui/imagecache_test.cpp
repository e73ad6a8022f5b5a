// The image cache against the stand-in server over real HTTP, with its disk tier in a private folder.

#include "ui/account/imagecache.h"
#include "core/transfererror.h"
#include "standin/hostilereplies.h"
#include "standin/standinserver.h"
#include "taskfailure.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using standin::Gate;
using standin::Reply;
using standin::StandinServer;

// Runs the image cache against a local HTTP server and a temporary folder serving as its disk
// tier. A test typically registers a reply for a path, loads that address, and then compares the
// picture or the kind of error with the server's request count, the cache's download count and the
// files left on disk. Where timing matters, a gate holds the reply back, so the test can act while
// the download is under way and release it afterwards. Failures are caught as exception pointers,
// so the test can inspect them after the load has ended.
QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// GoogleTest builds a new fixture for each test, so routes, recorded requests and cached files
// never carry over. A cache declared in a test body is destroyed before the server and the folder
// it uses.
class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // listening server and a usable folder.
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(folder.isValid());
    }

    QUrl address(const QString &path) const { return server.baseUrl().resolved(QUrl(path)); }
    // Counts the GET requests that reached the server for this exact path, which is how tests tell
    // a network load from a cache hit.
    int requestsFor(const QByteArray &path) const { return int(server.requests("GET", path).size()); }
    QStringList filesOnDisk() const { return QDir(folder.path()).entryList(QDir::Files); }

    StandinServer server;
    QTemporaryDir folder;
};

// Runs the task to its end, drops its result and returns what it threw, or null if it succeeded. A
// null result becomes no kind in `cacheErrorKind`, so an unexpected success fails the comparison.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> &&task)
{
    try {
        test::await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

/// One caller of `loadImage`, keeping its outcome.
QCoro::Task<void> collect(ImageCache *cache, QUrl url, std::optional<QImage> *image, std::exception_ptr *failure)
{
    // Both outcomes are written through the pointers, so awaiting this task doesn't throw when the
    // load fails. The variables pointed to must outlive the task.
    try {
        *image = co_await cache->loadImage(url);
    } catch (...) {
        *failure = std::current_exception();
    }
}

// Gives the kind only for an `ImageCacheError`. A null pointer and an exception of another type
// both give nothing, so neither can be mistaken for an expected kind.
std::optional<ImageCacheError::Kind> cacheErrorKind(const std::exception_ptr &failure)
{
    try {
        // Rethrowing a null exception pointer is undefined behaviour, hence the check.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ImageCacheError &error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

TEST_F(ImageCacheTest, ConcurrentLoadsOfOneAddressShareOneDownload)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/avatar.png", Reply::text(200, encoded(filled(40, 30, Qt::red)), "image/png").heldBy(gate));
    ImageCache cache(folder.path());
    const QUrl url = address(QStringLiteral("/avatar.png"));

    std::optional<QImage> first;
    std::optional<QImage> second;
    std::exception_ptr firstFailure;
    std::exception_ptr secondFailure;
    // QCoro tasks start running when they are called, so both loads are under way before the gate
    // opens.
    auto a = collect(&cache, url, &first, &firstFailure);
    auto b = collect(&cache, url, &second, &secondFailure);
    // Waiting for the held request ensures that the download is still unanswered when both callers
    // are waiting on it.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    gate->release();
    test::await(std::move(a));
    test::await(std::move(b));

    // Checked from both sides: the server saw one request, and the cache counted one download.
    EXPECT_EQ(requestsFor("/avatar.png"), 1);
    EXPECT_EQ(cache.downloadCount(), 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), QSize(40, 30));
    EXPECT_EQ(*first, *second);
    // A memory hit from now on.
    ASSERT_TRUE(cache.cachedImage(url));
    EXPECT_EQ(*cache.cachedImage(url), *first);
}

TEST_F(ImageCacheTest, ConcurrentLoadsShareOneFailureAndALaterLoadTriesAgain)
{
    auto gate = std::make_shared<Gate>();
    const auto route = server.on("GET", "/missing.png", Reply::html(404, "<h1>Not found</h1>").heldBy(gate));
    ImageCache cache(folder.path());
    const QUrl url = address(QStringLiteral("/missing.png"));

    std::optional<QImage> firstImage;
    std::optional<QImage> secondImage;
    std::exception_ptr first;
    std::exception_ptr second;
    auto a = collect(&cache, url, &firstImage, &first);
    auto b = collect(&cache, url, &secondImage, &second);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    gate->release();
    test::await(std::move(a));
    test::await(std::move(b));
    // Both callers get the error from this single request; the second one doesn't start its own.
    EXPECT_EQ(requestsFor("/missing.png"), 1);
    EXPECT_EQ(cacheErrorKind(first), ImageCacheError::Kind::BadServerResponse);
    EXPECT_EQ(cacheErrorKind(second), ImageCacheError::Kind::BadServerResponse);
    EXPECT_TRUE(filesOnDisk().isEmpty());
    EXPECT_FALSE(cache.cachedImage(url));

    // The 404 route is taken away first, so the next request for the same address gets the
    // picture.
    server.removeRoute(route);
    server.on("GET", "/missing.png", Reply::text(200, encoded(filled(8, 8, Qt::blue)), "image/png"));
    EXPECT_EQ(test::await(cache.loadImage(url)).size(), QSize(8, 8));
    // One request for the shared failure and one for the retry: the failure itself was not cached.
    EXPECT_EQ(requestsFor("/missing.png"), 2);
}

TEST_F(ImageCacheTest, DecodesAtMost256PixelsOnTheLongerSide)
{
    struct Case {
        const char *path;
        QSize stored;
        QSize expected;
    };
    // The longer side is brought to 256 and the other follows: 1024 × 512 is divided by 4 to 256 ×
    // 128, and 300 × 1200 by 4.6875 to 64 × 256. A picture of 64 × 64 is not enlarged.
    const Case cases[] = {
        {"/wide.png", {1024, 512}, {256, 128}},
        {"/tall.png", {300, 1200}, {64, 256}},
        {"/small.png", {64, 64}, {64, 64}},
    };
    ImageCache cache(folder.path());
    for (const auto &c : cases) {
        server.on("GET", c.path, Reply::text(200, encoded(filled(c.stored.width(), c.stored.height(), Qt::green)), "image/png"));
        const QImage image = test::await(cache.loadImage(address(QString::fromLatin1(c.path))));
        EXPECT_EQ(image.size(), c.expected) << c.path;
    }
}

TEST_F(ImageCacheTest, AnExifRotatedJpegComesOutUpright)
{
    // Stored 200 × 100, left half red and right half blue, tagged "rotate 90° clockwise to view".
    QImage stored(200, 100, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            stored.setPixelColor(x, y, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // This sets the orientation tag; the pixels themselves stay stored as 200 × 100.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(stored));
    buffer.close();

    server.on("GET", "/rotated.jpg", Reply::text(200, bytes, "image/jpeg"));
    ImageCache cache(folder.path());
    const QImage image = test::await(cache.loadImage(address(QStringLiteral("/rotated.jpg"))));
    // Width and height must have changed places, which fails if the tag is ignored.
    ASSERT_EQ(image.size(), QSize(100, 200));
    // Turned clockwise, the red left half is now on top.
    EXPECT_GT(image.pixelColor(50, 20).red(), 200);
    // JPEG is lossy, so colours are compared with thresholds and not for equality. Turned
    // clockwise, the point (50, 20) comes from about (20, 49) in the stored picture, in the red
    // half, and (50, 180) from about (180, 49), in the blue half.
    EXPECT_LT(image.pixelColor(50, 20).blue(), 60);
    EXPECT_GT(image.pixelColor(50, 180).blue(), 200);
}

TEST_F(ImageCacheTest, FailuresLeaveNoFile)
{
    struct Case {
        const char *path;
        Reply reply;
        ImageCacheError::Kind kind;
    };
    // The last case carries a valid PNG with status 500: the status alone must refuse it. The
    // second is the reverse, a good status with a body that can't be decoded.
    const Case cases[] = {
        {"/gone.png", Reply::html(404, "<html><body>Missing</body></html>"), ImageCacheError::Kind::BadServerResponse},
        {"/page.png", Reply::html(200, "<html><body>Not an image</body></html>"), ImageCacheError::Kind::InvalidImageData},
        {"/error.png", Reply::text(500, encoded(filled(4, 4, Qt::red)), "image/png"), ImageCacheError::Kind::BadServerResponse},
    };
    ImageCache cache(folder.path());
    for (const auto &c : cases) {
        server.on("GET", c.path, c.reply);
        const QUrl url = address(QString::fromLatin1(c.path));
        EXPECT_EQ(cacheErrorKind(failureOf(cache.loadImage(url))), c.kind) << c.path;
        EXPECT_FALSE(cache.cachedImage(url)) << c.path;
    }
    // Checked once after all cases, on one shared folder, so a file left by any of them shows up
    // here.
    EXPECT_TRUE(filesOnDisk().isEmpty()) << filesOnDisk().join(u',').toStdString();
    ImageCacheError invalid(ImageCacheError::Kind::InvalidImageData);
    EXPECT_EQ(invalid.localizationKey(), QStringLiteral("image.error.invalid_data"));
    EXPECT_EQ(invalid.defaultText(), QStringLiteral("Image data is invalid."));
    ImageCacheError tooLarge(ImageCacheError::Kind::TooLarge);
    EXPECT_EQ(tooLarge.localizationKey(), QStringLiteral("image.error.too_large"));
    EXPECT_EQ(tooLarge.defaultText(), QStringLiteral("The image is too large to load."));
}

TEST_F(ImageCacheTest, APictureLargerThanTheLimitOrWithoutEndIsRefusedAndLeavesNoFile)
{
    // The first body is exactly one byte over the limit, the second has no end, and the third is a
    // compressed reply built with eight times the limit. All must end as the same kind of error.
    const struct {
        const char *path;
        Reply reply;
    } cases[] = {
        {"/announced.png", Reply::text(200, QByteArray(ImageCache::maxDownloadBytes + 1, 'x'), "image/png")},
        {"/endless.png", Reply::endless("\x89PNG endless ", "image/png")},
        {"/inflating.png", standin::compressedBomb(8 * ImageCache::maxDownloadBytes, "image/png")},
    };
    ImageCache cache(folder.path());
    for (const auto &c : cases) {
        server.on("GET", c.path, c.reply);
        const QUrl url = address(QString::fromLatin1(c.path));
        EXPECT_EQ(cacheErrorKind(failureOf(cache.loadImage(url))), ImageCacheError::Kind::TooLarge) << c.path;
        EXPECT_FALSE(cache.cachedImage(url)) << c.path;
    }
    EXPECT_TRUE(filesOnDisk().isEmpty()) << filesOnDisk().join(u',').toStdString();
}

TEST_F(ImageCacheTest, APictureThatDripsEndsAtTheDeadlineAndACompressedOneIsShown)
{
    // Data keeps arriving at intervals of 100 ms, far shorter than the 700 ms deadline below. A
    // limit on silence alone would therefore not end this load; the deadline has to cover the
    // whole transfer.
    server.on("GET", "/drip.png", standin::dripping("\x89", std::chrono::milliseconds(100), "image/png"));
    const QByteArray picture = encoded(filled(40, 30, Qt::darkCyan));
    server.on("GET", "/compressed.png", standin::gzipped(picture, "image/png"));
    ImageCache cache(folder.path(), nullptr, std::chrono::milliseconds(700));

    const std::exception_ptr failure = failureOf(cache.loadImage(address(QStringLiteral("/drip.png"))));
    // The deadline arrives as its own error type, so it is looked up directly and not through
    // `cacheErrorKind`.
    EXPECT_TRUE(test::errorAs<TransferDeadlineError>(failure));
    const QImage shown = test::await(cache.loadImage(address(QStringLiteral("/compressed.png"))));
    EXPECT_EQ(shown.size(), QSize(40, 30));
    // The one file belongs to the compressed picture; the load that ran out of time left nothing.
    EXPECT_EQ(filesOnDisk().size(), 1);
}

TEST_F(ImageCacheTest, ANewCacheOnTheSameFolderServesFromDiskWithoutTheNetwork)
{
    server.on("GET", "/me.png", Reply::text(200, encoded(filled(300, 300, Qt::darkCyan)), "image/png"));
    const QUrl url = address(QStringLiteral("/me.png"));
    {
        // The inner scope destroys the first cache, so its memory tier is gone and only the folder
        // remains for the second.
        ImageCache cache(folder.path());
        test::await(cache.loadImage(url));
    }
    // The file name is the SHA-256 of the fully encoded address in hex, plus ".png". Changing this
    // scheme would leave files already on disk unfound.
    const QString expectedName =
        QString::fromLatin1(QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256).toHex()) +
        QStringLiteral(".png");
    EXPECT_EQ(filesOnDisk(), QStringList{expectedName});
    // The bytes as downloaded, not re-encoded.
    EXPECT_EQ(test::readFile(folder.filePath(expectedName)), encoded(filled(300, 300, Qt::darkCyan)));

    // Forgets the first cache's download, so the count of zero below speaks for the second cache
    // alone.
    server.clearRequests();
    ImageCache restarted(folder.path());
    // Files on disk are not in memory at the start; `cachedImage` finds nothing until a load has
    // read them.
    EXPECT_FALSE(restarted.cachedImage(url));
    const QImage image = test::await(restarted.loadImage(url));
    // The file keeps the full 300 × 300 picture, and the limit of 256 is applied when it is
    // decoded.
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(restarted.downloadCount(), 0);
}

TEST_F(ImageCacheTest, AnUndecodableFileIsReplacedByTheDownload)
{
    const QUrl url = address(QStringLiteral("/fresh.png"));
    ImageCache cache(folder.path());
    // The unreadable file is put exactly where the cache looks for this address, so the load meets
    // it before turning to the network.
    QFile broken(cache.diskFilePath(url));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    server.on("GET", "/fresh.png", Reply::text(200, encoded(filled(10, 10, Qt::yellow)), "image/png"));
    EXPECT_EQ(test::await(cache.loadImage(url)).size(), QSize(10, 10));
    EXPECT_EQ(requestsFor("/fresh.png"), 1);
    // The download must also overwrite the bad file, or each new cache on this folder would have
    // to download the picture again.
    EXPECT_EQ(test::readFile(cache.diskFilePath(url)), encoded(filled(10, 10, Qt::yellow)));
}

TEST_F(ImageCacheTest, OnlyWebAddressesAreLoaded)
{
    // A real picture on disk: a file address must not reach it.
    const QString localPicture = folder.filePath(QStringLiteral("local.png"));
    QFile file(localPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(filled(16, 16, Qt::red)));
    file.close();

    ImageCache cache(folder.path());
    // Three addresses have a scheme other than the web's; the last has a web scheme but no host.
    const QUrl refused[] = {
        QUrl::fromLocalFile(localPicture),
        QUrl(QStringLiteral("ftp://127.0.0.1/a.png")),
        QUrl(QStringLiteral("data:image/png;base64,AAAA")),
        QUrl(QStringLiteral("https:///no-host.png")),
    };
    for (const auto &url : refused) {
        EXPECT_EQ(cacheErrorKind(failureOf(cache.loadImage(url))), ImageCacheError::Kind::UnsupportedAddress)
            << url.toString().toStdString();
    }
    EXPECT_EQ(cache.downloadCount(), 0);
    // The picture placed by the test is the only file: the refused addresses added nothing to the
    // folder.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("local.png")});
}

TEST_F(ImageCacheTest, TheDownloadGoesOnWhenTheCallerStopsWaiting)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/slow.png", Reply::text(200, encoded(filled(12, 12, Qt::red)), "image/png").heldBy(gate));
    ImageCache cache(folder.path());
    const QUrl url = address(QStringLiteral("/slow.png"));
    {
        // The caller's task is dropped before the answer arrives.
        auto abandoned = cache.loadImage(url);
        // The request must have reached the server before the task is dropped, otherwise the test
        // wouldn't show a running download being abandoned.
        ASSERT_TRUE(gate->waitUntilHeld(1));
    }
    gate->release();
    // Nobody awaits the load any more, so its end can only be seen by the picture turning up in
    // memory.
    ASSERT_TRUE(test::waitUntil([&] { return cache.cachedImage(url).has_value(); }));
    EXPECT_EQ(test::await(cache.loadImage(url)).size(), QSize(12, 12));
    // Still one request: the later load used the picture that the abandoned one had fetched.
    EXPECT_EQ(requestsFor("/slow.png"), 1);
}

TEST_F(ImageCacheTest, DestroyingTheCacheEndsItsLoadsAsCancelled)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/held.png", Reply::text(200, encoded(filled(12, 12, Qt::red)), "image/png").heldBy(gate));
    // Held by pointer so that the cache can be destroyed in the middle of the test while a caller
    // still waits.
    auto cache = std::make_unique<ImageCache>(folder.path());
    std::optional<QImage> image;
    std::exception_ptr failure;
    auto waiting = collect(cache.get(), address(QStringLiteral("/held.png")), &image, &failure);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    cache.reset();
    // The gate is still closed here, so it is the destruction that ends the wait and not the
    // server's answer. If the cache left its callers suspended, this would not finish normally.
    test::await(std::move(waiting));
    gate->release();
    EXPECT_FALSE(image);
    ASSERT_TRUE(failure);
    // The caller gets a cancellation, which it can tell apart from a failed download.
    EXPECT_TRUE(isCancellation(failure));
    EXPECT_TRUE(filesOnDisk().isEmpty());
}

} // namespace
} // namespace quendel
