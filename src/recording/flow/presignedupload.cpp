/*
 * Chooses between the two ways to upload and carries out the transfer for either. sendSingleUpload
 * streams the whole file in one request. sendUploadParts works strictly in sequence: it reads a
 * part, asks for its address, sends it and keeps its ETag before it turns to the next. Both pass
 * progress through clamped() and statuses through checkPutStatus(), and UploadWording supplies the
 * words for logs and errors.
 */
#include "recording/flow/presignedupload.h"

#include "core/applog.h"
#include "core/serialworker.h"
#include "recording/flow/presignedputsender.h"
#include "recording/flow/uploadfile.h"
#include "recording/flow/uploadfileerror.h"

#include <QFile>
#include <QPointer>
#include <QCoro/QCoroFuture>
#include <memory>

namespace quendel {

namespace {

// Accepts 200 to 299 only, so a redirect such as 307 fails too. The caller's line is logged before
// the throw, and the status travels in the error.
void checkPutStatus(int status, const QString &failureLine, const UploadWording &wording)
{
    if (status >= 200 && status <= 299)
        return;
    log(failureLine, AppLogLevel::Error, wording.category);
    throw MultipartUploadError(MultipartUploadError::uploadFailed, status, wording.subject);
}

// Caps the fraction at 1 and accepts an empty handler, so the senders can report without testing
// for one.
UploadProgressHandler clamped(UploadProgressHandler onProgress)
{
    return [onProgress = std::move(onProgress)](double fraction) {
        if (onProgress)
            onProgress(std::min(fraction, 1.0));
    };
}

} // namespace

UploadWording UploadWording::recording()
{
    // The values are positional and must stay in the order of the struct's fields.
    return {UploadSubject::Recording, QStringLiteral("upload"), QStringLiteral("upload"), QStringLiteral("part"),
            QStringLiteral("S3 upload")};
}

UploadWording UploadWording::report()
{
    return {UploadSubject::Report, QStringLiteral("report"), QStringLiteral("report upload"),
            QStringLiteral("report part"), QStringLiteral("Report upload")};
}

// An explicit type decides alone, and any value other than "single" means parts. Without a type, a
// part size outweighs an address: a reply with both is Multipart, one with just a url is Single,
// and one with neither is Multipart.
UploadPath chooseUploadPath(const MultipartUploadInitResponse &reply)
{
    if (reply.uploadType)
        return reply.uploadType->compare(QLatin1String("single"), Qt::CaseInsensitive) == 0 ? UploadPath::Single
                                                                                             : UploadPath::Multipart;
    if (reply.partSize)
        return UploadPath::Multipart;
    return reply.url ? UploadPath::Single : UploadPath::Multipart;
}

// Strips every quote at either end and leaves inner ones. The begin < end bounds make a string of
// nothing but quotes end up empty.
QString unquotedETag(const QString &etag)
{
    qsizetype begin = 0;
    qsizetype end = etag.size();
    while (begin < end && etag.at(begin) == QLatin1Char('"'))
        ++begin;
    while (end > begin && etag.at(end - 1) == QLatin1Char('"'))
        --end;
    return etag.mid(begin, end - begin);
}

QCoro::Task<std::optional<QString>> sendSingleUpload(PresignedPutSender &sender, QUrl url, QByteArray method,
                                                     QString filePath, qint64 fileSize, UploadWording wording,
                                                     UploadProgressHandler onProgress, CancellationToken token)
{
    const UploadProgressHandler report = clamped(std::move(onProgress));
    auto put = sender.putFile(url, method, filePath, [report, fileSize](qint64 sent) {
        report(double(sent) / double(fileSize));
    }, token);
    const PresignedPutResponse response = co_await std::move(put);
    checkPutStatus(response.statusCode,
                   QLatin1String("Single-part ") + wording.upload + QLatin1String(" failed with status ")
                       + QString::number(response.statusCode) + QLatin1Char('.'),
                   wording);
    if (response.etag) {
        log(QLatin1String("Single-part ") + wording.upload + QLatin1String(" returned etag=") + *response.etag
                + QLatin1Char('.'),
            AppLogLevel::Debug, wording.category);
    }
    co_return response.etag;
}

QCoro::Task<QList<MultipartUploadCompletedPart>> sendUploadParts(PresignedPutSender &sender, SerialWorker &fileQueue,
                                                                UploadPartsPlan plan, UploadWording wording,
                                                                CancellationToken token)
{
    // The sender is held by reference and may be destroyed during an await, so this pointer is
    // tested before the sender is used again.
    const QPointer<PresignedPutSender> guard(&sender);
    const qint64 size = plan.fileSize;
    // Rounded up so that a shorter last part counts: 10 bytes in parts of 4 give 3.
    const qint64 count = (size + plan.partSize - 1) / plan.partSize;
    const UploadProgressHandler report = clamped(std::move(plan.onProgress));
    const QString &part = wording.part;

    // Shared with the read job below, so the file stays open for a running read even if this
    // coroutine is destroyed meanwhile.
    auto file = std::make_shared<QFile>(plan.filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw UploadFileError(plan.filePath, file->errorString());

    QList<MultipartUploadCompletedPart> completed;
    qint64 remaining = size;
    // The loop has no condition: it ends at the break after part number count, or by an exception.
    for (qint64 number = 1;; ++number) {
        // Catches an empty file: with size 0 the count is 0, and part 1 fails here before anything
        // is read or sent.
        if (remaining <= 0)
            throw MultipartUploadError(MultipartUploadError::emptyPart, number, wording.subject);
        // For 10 bytes in parts of 4 the lengths are 4, 4 and 2.
        const qint64 length = std::min(remaining, plan.partSize);
        if (plan.onPartStarted)
            plan.onPartStarted(number, count);
        log(QLatin1String("Reading ") + part + QLatin1Char(' ') + QString::number(number) + QLatin1Char('/')
                + QString::number(count) + QLatin1String(" (") + QString::number(length) + QLatin1String(" bytes)."),
            AppLogLevel::Debug, wording.category);
        // No offset is passed, so the reads depend on the file's position. Awaiting each one
        // before submitting the next keeps the parts in order.
        const QFuture<QByteArray> reading = fileQueue.submit([file, length] { return readUploadPart(*file, length); });
        const QByteArray bytes = co_await reading;
        token.throwIfCancelled();
        // A length that differs from the plan means the file no longer matches the measured size;
        // stopping here keeps a short part from being sent.
        if (bytes.size() != length)
            throw MultipartUploadError(MultipartUploadError::unexpectedEOF, 0, wording.subject);

        log(QLatin1String("Requesting presigned URL for ") + part + QLatin1Char(' ') + QString::number(number)
                + QLatin1Char('.'),
            AppLogLevel::Debug, wording.category);
        auto asking = plan.partURL(number);
        const QUrl url = (co_await std::move(asking)).url;
        if (!guard)
            throw CancellationError();
        token.throwIfCancelled();

        log(QLatin1String("Uploading ") + part + QLatin1Char(' ') + QString::number(number) + QLatin1String(" to S3."),
            AppLogLevel::Info, wording.category);
        // The bytes of the finished parts. In the 10-byte example the third part starts at 10 - 2
        // = 8, so 1 byte sent reports 9 / 10 = 0.9.
        const qint64 offset = size - remaining;
        auto put = sender.putBytes(url, bytes, [report, offset, size](qint64 sent) {
            report(double(offset + sent) / double(size));
        }, token);
        const PresignedPutResponse response = co_await std::move(put);
        checkPutStatus(response.statusCode,
                       wording.partFailure + QLatin1String(" failed for part ") + QString::number(number)
                           + QLatin1String(" with status ") + QString::number(response.statusCode) + QLatin1Char('.'),
                       wording);
        // The completion request lists an ETag for each part, so a stored part without one cannot
        // be confirmed.
        if (!response.etag) {
            log(QLatin1String("Missing ETag header for ") + part + QLatin1Char(' ') + QString::number(number)
                    + QLatin1Char('.'),
                AppLogLevel::Error, wording.category);
            throw MultipartUploadError(MultipartUploadError::missingETag, number, wording.subject);
        }
        log(QLatin1String("Uploaded ") + part + QLatin1Char(' ') + QString::number(number) + QLatin1String("; etag=")
                + *response.etag + QLatin1Char('.'),
            AppLogLevel::Debug, wording.category);
        // Parts are appended in rising number order, and the ETag stays exactly as received,
        // quotes included.
        completed.append({number, *response.etag});

        if (number == count) {
            if (bytes.size() != remaining)
                throw MultipartUploadError(MultipartUploadError::unexpectedEOF, 0, wording.subject);
            break;
        }
        // Lowered only after the part is stored, because the offset and the check of the last part
        // need the value from before it.
        remaining -= bytes.size();
    }
    co_return completed;
}

} // namespace quendel
