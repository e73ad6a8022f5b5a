#pragma once

#include "core/boundednetworkaccessmanager.h"
#include "core/error.h"
#include "core/serialworker.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPromise>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

namespace quendel {

/// Why the image cache could not give an image.
class ImageCacheError : public Error {
public:
    enum class Kind {
        /// The body could not be decoded as an image.
        InvalidImageData,
        /// The server answered with a status outside 200 to 299.
        BadServerResponse,
        /// The address is not an http or https address; nothing is fetched or read for it.
        UnsupportedAddress,
        /// The body grew past `ImageCache::maxDownloadBytes`; the download was stopped there.
        TooLarge,
    };

    explicit ImageCacheError(Kind kind, int status = 0);

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QString localizationKey() const override;
    QString defaultText() const override;

private:
    Kind m_kind;
    int m_status;
};

/// Small remote pictures (profile pictures) in two tiers: decoded images in memory and the
/// downloaded bytes in a folder of the user's cache ("QuendelImageCache", one file per address,
/// named by the SHA-256 of the address). Every image is decoded once, off the main thread, upright
/// (EXIF orientation applied) and at most 256 pixels on its longer side. At most one download of
/// an address runs at a time; every caller of that address shares its outcome. A failed load leaves
/// nothing behind. Main thread; file work and decoding run on one serial worker. Only http and https
/// addresses are loaded. The cache logs nothing: failures go back to the caller.
class ImageCache : public QObject {
    Q_OBJECT
public:
    /// `folder` empty: "QuendelImageCache" in the user's cache folder (the temporary folder when
    /// there is none). The folder is created on the first write.
    /// Profile pictures are small: a body past this is no picture worth its memory.
    static constexpr qint64 maxDownloadBytes = qint64(10) * 1024 * 1024;
    /// The longest a download may take, however steadily its bytes arrive.
    static constexpr std::chrono::milliseconds defaultDeadline = std::chrono::minutes(2);

    explicit ImageCache(const QString &folder = QString(), QObject *parent = nullptr,
                        std::chrono::milliseconds deadline = defaultDeadline);
    ~ImageCache() override;

    /// The process-wide cache, created on first use with the default folder.
    static ImageCache &shared();

    /// The memory tier only; never suspends, touches neither disk nor network.
    std::optional<QImage> cachedImage(const QUrl &url) const;

    /// The image of `url`: from memory, else from its file, else downloaded (and then kept in both
    /// tiers). The load goes on when the caller stops waiting. Throws `ImageCacheError`,
    /// `TransportError` for a failed transfer, `TransferDeadlineError` for a download still running at
    /// the deadline, `CancellationError` when the cache is destroyed first.
    QCoro::Task<QImage> loadImage(QUrl url);

    /// The file that holds the bytes of `url`.
    QString diskFilePath(const QUrl &url) const;
    QString folder() const { return m_folder; }

    /// `bytes` decoded upright and scaled to at most `maxPixelSize` on the longer side (never
    /// enlarged); a null image when they are no image.
    static QImage downsample(const QByteArray &bytes, int maxPixelSize = 256);

    /// Downloads started so far (for tests and diagnostics).
    int downloadCount() const { return m_downloads; }

private:
    struct Flight {
        QPromise<QImage> promise;
        QFuture<QImage> future;
    };

    QCoro::Task<void> runFlight(std::shared_ptr<Flight> flight, QUrl url);
    QCoro::Task<QImage> loadUncachedImage(QUrl url);

    // Expires first thing in the destructor, before the members go: loads resumed by the
    // teardown (aborted downloads) see it and end with a cancellation.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    QString m_folder;
    BoundedNetworkAccessManager m_network;
    SerialWorker m_diskWorker;
    QHash<QUrl, QImage> m_memory;
    QHash<QUrl, std::shared_ptr<Flight>> m_pending;
    int m_downloads = 0;
    std::chrono::milliseconds m_deadline;
};

} // namespace quendel
