#pragma once

#include "core/boundednetworkaccessmanager.h"
#include "core/cancellationtoken.h"

#include <QObject>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>

class QTemporaryFile;

namespace quendel {

/// Downloads a finished export into a temporary file in the application's cache folder, with a
/// network manager of its own: a plain GET that carries neither the service's token nor its
/// workspace header. The file goes when the returned object goes.
class ExportDownload : public QObject {
    Q_OBJECT
public:
    /// Exports are documents: the largest seen are a few megabytes.
    static constexpr qint64 maxFileBytes = qint64(128) * 1024 * 1024;
    /// The longest a download may take, however steadily its bytes arrive: the largest file over a
    /// slow line.
    static constexpr std::chrono::milliseconds defaultDeadline = std::chrono::minutes(5);

    explicit ExportDownload(QObject *parent = nullptr, std::chrono::milliseconds deadline = defaultDeadline);
    ~ExportDownload() override;

    /// The body of `address`, answered with status 200. Throws `BadServerResponseError` for an
    /// address that is not https (http only on this machine), for another status or a body shorter
    /// than announced or a body that cannot be read; `ExportTooLargeError` once the body passes the size
    /// limit and `TransferDeadlineError` once the download passes its deadline (what was received is
    /// removed in both cases); the transport's error, or a cancellation when `token` is cancelled.
    QCoro::Task<std::unique_ptr<QTemporaryFile>> fetch(QUrl address, CancellationToken token);

    /// Writes `source` to `path` through a file beside it that replaces `path` only once complete,
    /// so a failed write leaves an earlier file as it was. Throws `FileWriteError`.
    static void saveReplacing(QTemporaryFile &source, const QString &path);

    /// The folder the temporary files are made in.
    static QString temporaryFolder();

private:
    BoundedNetworkAccessManager m_network;
    std::chrono::milliseconds m_deadline;
};

} // namespace quendel
