#pragma once

#include "core/cancellationtoken.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <QCoro/QCoroTask>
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

    explicit ExportDownload(QObject *parent = nullptr);
    ~ExportDownload() override;

    /// The body of `address`, answered with status 200. Throws `BadServerResponseError` for an
    /// address that is not https (http only on this machine), for another status or a body shorter
    /// than announced; `ExportTooLargeError` once the body passes the size limit (what was received is
    /// removed); the transport's error, or a cancellation when `token` is cancelled.
    QCoro::Task<std::unique_ptr<QTemporaryFile>> fetch(QUrl address, CancellationToken token);

    /// Writes `source` to `path` through a file beside it that replaces `path` only once complete,
    /// so a failed write leaves an earlier file as it was. Throws `FileWriteError`.
    static void saveReplacing(QTemporaryFile &source, const QString &path);

    /// The folder the temporary files are made in.
    static QString temporaryFolder();

private:
    QNetworkAccessManager m_network;
};

} // namespace quendel
