#include "export/exportdownload.h"

#include "api/endpoints/filewriteerror.h"
#include "api/replystatus.h"
#include "core/replysizelimit.h"
#include "core/secureaddress.h"
#include "export/exportdeliveryerror.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace quendel {

namespace {

constexpr qint64 readBufferBytes = 1024 * 1024;

} // namespace

ExportDownload::ExportDownload(QObject *parent)
    : QObject(parent)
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
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60'000);
    ScopedReply owner{m_network.get(request)};
    QPointer<QNetworkReply> reply = owner.reply;
    // What the reply holds unread stays small: the body goes to the file as it arrives.
    reply->setReadBufferSize(readBufferBytes);
    const ReplySizeLimit limit(reply, maxFileBytes);
    qint64 received = 0;
    bool writeFailed = false;
    QTemporaryFile *target = file.get();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, target, &received, &writeFailed] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (target->write(chunk) != chunk.size())
            writeFailed = true;
    });
    CancellationToken::Registration aborting = abortOnCancel(reply, token);
    co_await ReplyFinished(reply);
    aborting.reset();
    if (reply)
        disconnect(reply, &QNetworkReply::readyRead, nullptr, nullptr);
    if (!reply)
        throw CancellationError();
    token.throwIfCancelled();
    if (limit.exceeded())
        throw ExportTooLargeError(maxFileBytes);
    const std::optional<int> status = finishedReplyStatus(*reply);
    if (status != 200)
        throw BadServerResponseError();
    const QByteArray rest = reply->readAll();
    received += rest.size();
    if (target->write(rest) != rest.size() || writeFailed || !target->flush())
        throw FileWriteError(target->fileName(), target->errorString());
    // The manager may report a body cut off mid-way as success: the announced length decides.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && announced.toLongLong() != received)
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
