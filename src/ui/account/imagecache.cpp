#include "ui/account/imagecache.h"

#include "core/localizedtext.h"
#include "core/replydeadline.h"
#include "core/replysizelimit.h"
#include "core/transfererror.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

namespace quendel {

namespace {

bool isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QString defaultFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/QuendelImageCache");
}

/// Deletes its reply when the coroutine that started it ends, however it ends.
struct ReplyOwner {
    QPointer<QNetworkReply> reply;
    ~ReplyOwner()
    {
        if (reply)
            reply->deleteLater();
    }
};

} // namespace

ImageCacheError::ImageCacheError(Kind kind, int status)
    : m_kind(kind)
    , m_status(status)
{
}

QString ImageCacheError::localizationKey() const
{
    switch (m_kind) {
    case Kind::InvalidImageData: return QStringLiteral("image.error.invalid_data");
    case Kind::BadServerResponse: return QStringLiteral("image.error.bad_server_response");
    case Kind::UnsupportedAddress: return QStringLiteral("image.error.unsupported_address");
    case Kind::TooLarge: return QStringLiteral("image.error.too_large");
    }
    return {};
}

QString ImageCacheError::defaultText() const
{
    switch (m_kind) {
    case Kind::InvalidImageData: return QStringLiteral("Image data is invalid.");
    case Kind::BadServerResponse:
        return fillPlaceholders(QStringLiteral("The image server answered with status %d."), {QString::number(m_status)});
    case Kind::UnsupportedAddress: return QStringLiteral("Only http and https image addresses are loaded.");
    case Kind::TooLarge: return QStringLiteral("The image is too large to load.");
    }
    return {};
}

ImageCache::ImageCache(const QString &folder, QObject *parent, std::chrono::milliseconds deadline)
    : QObject(parent)
    , m_folder(folder.isEmpty() ? defaultFolder() : folder)
    , m_diskWorker(QStringLiteral("com.quendel.profile-images"))
    , m_deadline(deadline)
{
}

ImageCache::~ImageCache()
{
    m_lifetime.reset();
    // Deleted replies never finish: abort them, so every load ends (as cancelled) and its waiters
    // hear of it.
    const auto replies = m_network.findChildren<QNetworkReply *>();
    for (auto *reply : replies)
        reply->abort();
}

ImageCache &ImageCache::shared()
{
    static ImageCache *cache = new ImageCache;
    return *cache;
}

std::optional<QImage> ImageCache::cachedImage(const QUrl &url) const
{
    const auto it = m_memory.constFind(url);
    if (it == m_memory.constEnd())
        return std::nullopt;
    return *it;
}

QString ImageCache::diskFilePath(const QUrl &url) const
{
    const QByteArray digest =
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".png");
}

QImage ImageCache::downsample(const QByteArray &bytes, int maxPixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The picture as a person would look at it: the orientation tag applied.
    reader.setAutoTransform(true);
    // The scaled size applies before the orientation, so it is computed on the stored size.
    const QSize stored = reader.size();
    if (stored.isValid() && (stored.width() > maxPixelSize || stored.height() > maxPixelSize))
        reader.setScaledSize(stored.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo({1, 1}));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QCoro::Task<QImage> ImageCache::loadImage(QUrl url)
{
    if (auto hit = cachedImage(url))
        co_return *hit;
    // Only web addresses: a picture address from the service must never make the application
    // read a local file or speak another protocol.
    if (!isFetchable(url))
        throw ImageCacheError(ImageCacheError::Kind::UnsupportedAddress);
    // The memory check, the pending check and the recording of a new flight happen in one turn,
    // so concurrent callers of one address share one download.
    std::shared_ptr<Flight> flight = m_pending.value(url);
    if (!flight) {
        flight = std::make_shared<Flight>();
        flight->promise.start();
        flight->future = flight->promise.future();
        m_pending.insert(url, flight);
        runFlight(flight, url);
    }
    QFuture<QImage> future = flight->future;
    co_return co_await future;
}

QCoro::Task<void> ImageCache::runFlight(std::shared_ptr<Flight> flight, QUrl url)
{
    const std::weak_ptr<int> alive = m_lifetime;
    std::optional<QImage> image;
    std::exception_ptr failure;
    try {
        auto loading = loadUncachedImage(url);
        image = co_await loading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.expired() && m_pending.value(url) == flight)
        m_pending.remove(url);
    if (image)
        flight->promise.addResult(*image);
    else
        flight->promise.setException(failure);
    flight->promise.finish();
}

QCoro::Task<QImage> ImageCache::loadUncachedImage(QUrl url)
{
    const std::weak_ptr<int> alive = m_lifetime;
    const QString path = diskFilePath(url);

    QFuture<QImage> reading = m_diskWorker.submit([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QImage();
        // A file that no longer decodes counts as a miss and is replaced by the download.
        return downsample(file.readAll());
    });
    QImage fromDisk = co_await reading;
    if (alive.expired())
        throw CancellationError();
    if (!fromDisk.isNull()) {
        m_memory.insert(url, fromDisk);
        co_return fromDisk;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(60'000);
    ReplySizeLimit::prepare(request);
    ++m_downloads;
    ReplyOwner owner{m_network.get(request)};
    ReplySizeLimit limit(owner.reply, maxDownloadBytes);
    limit.collectBody();
    const ReplyDeadline deadline(owner.reply, m_deadline);
    co_await limit.whole();
    if (alive.expired() || !owner.reply)
        throw CancellationError();
    QNetworkReply *reply = owner.reply.data();
    if (deadline.passed())
        throw TransferDeadlineError();
    if (limit.exceeded())
        throw ImageCacheError(ImageCacheError::Kind::TooLarge);
    if (limit.unreadable())
        throw ImageCacheError(ImageCacheError::Kind::InvalidImageData);
    // A redirect must not lead the download away from the web.
    if (!isFetchable(reply->url()))
        throw ImageCacheError(ImageCacheError::Kind::UnsupportedAddress);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw ImageCacheError(ImageCacheError::Kind::BadServerResponse, status.toInt());
    if (reply->error() != QNetworkReply::NoError)
        throw TransportError(reply->error(), reply->errorString(), reply->error() == QNetworkReply::OperationCanceledError);
    const QByteArray bytes = limit.body();

    QFuture<QImage> storing = m_diskWorker.submit([path, bytes] {
        QImage decoded = downsample(bytes);
        if (decoded.isNull())
            throw ImageCacheError(ImageCacheError::Kind::InvalidImageData);
        // Failures to store are ignored: the image is still shown and kept in memory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
        return decoded;
    });
    QImage downloaded = co_await storing;
    if (alive.expired())
        throw CancellationError();
    m_memory.insert(url, downloaded);
    co_return downloaded;
}

} // namespace quendel
