#include "export/exportdownload.h"

#include "api/endpoints/filewriteerror.h"
#include "api/replystatus.h"
#include "core/replydeadline.h"
#include "core/replysizelimit.h"
#include "core/secureaddress.h"
#include "core/transfererror.h"
#include "export/exportdeliveryerror.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace quendel {

ExportDownload::ExportDownload(QObject *parent, std::chrono::milliseconds deadline)
    : QObject(parent)
    , m_deadline(deadline)
{
}

ExportDownload::~ExportDownload()
{
    abandonReplies(m_network);
}

QString ExportDownload::temporaryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/exports");
}

QCoro::Task<std::unique_ptr<QTemporaryFile>> ExportDownload::fetch(QUrl address, CancellationToken token)
{
    token.throwIfCancelled();
    // A file: or smb: address would read this machine's files; only the web is downloaded from.
    if (!isSecureOrLoopbackAddress(address))
        throw BadServerResponseError();
    const QString folder = temporaryFolder();
    QDir().mkpath(folder);
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/export-XXXXXX.part"));
    if (!file->open())
        throw FileWriteError(folder, file->errorString());

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(60'000);
    ReplySizeLimit::prepare(request);
    ScopedReply owner{m_network.get(request)};
    QPointer<QNetworkReply> reply = owner.reply;
    // The body goes to the file as it arrives.
    ReplySizeLimit limit(reply, maxFileBytes);
    const ReplyDeadline deadline(reply, m_deadline);
    qint64 received = 0;
    bool writeFailed = false;
    QTemporaryFile *target = file.get();
    limit.streamBody([target, &received, &writeFailed](QByteArrayView piece) {
        received += piece.size();
        writeFailed = target->write(piece.data(), piece.size()) != piece.size();
        return !writeFailed;
    });
    CancellationToken::Registration aborting = abortOnCancel(reply, token);
    co_await limit.whole();
    aborting.reset();
    if (!reply)
        throw CancellationError();
    token.throwIfCancelled();
    if (deadline.passed())
        throw TransferDeadlineError();
    if (limit.exceeded())
        throw ExportTooLargeError(maxFileBytes);
    if (writeFailed)
        throw FileWriteError(target->fileName(), target->errorString());
    if (limit.unreadable())
        throw BadServerResponseError();
    const std::optional<int> status = finishedReplyStatus(*reply);
    if (status != 200)
        throw BadServerResponseError();
    if (!target->flush())
        throw FileWriteError(target->fileName(), target->errorString());
    // The manager may report a body cut off mid-way as success: the announced length of a body
    // sent as it is decides (a compressed one is checked by its own end).
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty() && announced.toLongLong() != received)
        throw BadServerResponseError();
    target->seek(0);
    co_return std::move(file);
}

void ExportDownload::saveReplacing(QTemporaryFile &source, const QString &path)
{
    QSaveFile destination(path);
    if (!destination.open(QIODevice::WriteOnly))
        throw FileWriteError(path, destination.errorString());
    source.seek(0);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            throw FileWriteError(path, source.errorString());
        if (destination.write(chunk) != chunk.size()) {
            destination.cancelWriting();
            throw FileWriteError(path, destination.errorString());
        }
    }
    // A write the disk refused can surface only when the buffer goes out, and commit does not
    // look at that: flush first, so a short file never replaces the user's.
    if (!destination.flush() || destination.error() != QFileDevice::NoError) {
        const QString reason = destination.errorString();
        destination.cancelWriting();
        throw FileWriteError(path, reason);
    }
    if (!destination.commit())
        throw FileWriteError(path, destination.errorString());
}

} // namespace quendel
