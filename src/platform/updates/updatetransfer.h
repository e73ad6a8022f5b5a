#pragma once

#include "core/boundednetworkaccessmanager.h"
#include "core/cancellationtoken.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

namespace quendel {

/// Whether code may be fetched from `url`: https always; http only on a loopback host and only
/// when `allowLoopbackHttp` is set (tests).
bool isAllowedUpdateAddress(const QUrl &url, bool allowLoopbackHttp);

/// The network side of updates: fetching the feed and downloading a package to a file. Owns its
/// network manager; redirects follow the application's one redirect policy.
class UpdateTransfer : public QObject {
    Q_OBJECT
public:
    /// The longest the feed may take to arrive, however steadily its bytes come.
    static constexpr std::chrono::milliseconds defaultFeedDeadline = std::chrono::minutes(2);
    /// The longest a package may take: a 2 GiB package at 1 MB/s, with room to spare.
    static constexpr std::chrono::milliseconds defaultPackageDeadline = std::chrono::hours(1);
    /// A transfer that brings no byte for this long has stopped.
    static constexpr int silenceTimeoutMs = 60'000;

    explicit UpdateTransfer(QObject *parent = nullptr, std::chrono::milliseconds feedDeadline = defaultFeedDeadline,
                            std::chrono::milliseconds packageDeadline = defaultPackageDeadline);

    /// The body of a GET (the feed). Throws `TransportError` when the transfer fails (a
    /// cancellation when `token` was cancelled), `UpdateError` (BadServerResponse) for a status
    /// outside 200 to 299 or a body that cannot be read and (FeedTooLarge) once the body passes
    /// `maximumFeedSize`, `TransferDeadlineError` when it passes the feed's deadline.
    QCoro::Task<QByteArray> fetch(QNetworkRequest request, CancellationToken token);

    /// Downloads `url` into a new file at `destinationPath`. The body may not exceed
    /// `expectedLength` when given (nor `maximumPackageSize`) and must match it in the end.
    /// Throws like `fetch` (`TransferDeadlineError` past the package's deadline), and `UpdateError`
    /// (InsecureAddress, SizeMismatch, StagingFailed).
    QCoro::Task<void> download(QUrl url, QString destinationPath, std::optional<qint64> expectedLength,
                               bool allowLoopbackHttp, CancellationToken token);

    static constexpr qint64 maximumPackageSize = qint64(2) * 1024 * 1024 * 1024;
    /// A feed lists a few releases with their notes: far below this.
    static constexpr qint64 maximumFeedSize = qint64(8) * 1024 * 1024;

private:
    BoundedNetworkAccessManager m_network;
    std::chrono::milliseconds m_feedDeadline;
    std::chrono::milliseconds m_packageDeadline;
};

} // namespace quendel
