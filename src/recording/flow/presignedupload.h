#pragma once

#include "api/models/multipartuploadcompleterequest.h"
#include "api/models/multipartuploadinitresponse.h"
#include "api/models/multipartuploadparturlresponse.h"
#include "core/cancellationtoken.h"
#include "recording/flow/multipartuploaderror.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace quendel {

class PresignedPutSender;
class SerialWorker;

/// The two ways the service asks for a file's bytes: one PUT to a given address, or numbered
/// parts, each to an address asked for separately.
enum class UploadPath { Single, Multipart };

/// The path an init reply asks for: "single" (any letter case) is single, another type is
/// multipart; without a type a part size means multipart, else an address means single, else
/// multipart (which then fails for the missing part size).
UploadPath chooseUploadPath(const MultipartUploadInitResponse &reply);

/// How the log lines of one kind of upload are worded; recordings and bug reports differ only here.
struct UploadWording {
    UploadSubject subject = UploadSubject::Recording;
    /// The log category.
    QString category;
    /// "upload" or "report upload", as in "Single-part upload failed with status 500.".
    QString upload;
    /// "part" or "report part", as in "Uploading part 2 to S3.".
    QString part;
    /// What a failed part PUT is called: "S3 upload" or "Report upload".
    QString partFailure;

    static UploadWording recording();
    static UploadWording report();
};

/// Progress of one upload: the fraction of the whole file sent, never above 1.
using UploadProgressHandler = std::function<void(double fraction)>;

/// The one PUT of the single path: streams `filePath` (of `fileSize` bytes) to `url` with
/// `method`, reports progress, and checks the answer. Returns the "ETag" header as received
/// (none when absent). Throws `MultipartUploadError` (`uploadFailed` after its log line, the
/// refused address, `invalidResponse`) and the transfer's errors.
QCoro::Task<std::optional<QString>> sendSingleUpload(PresignedPutSender &sender, QUrl url, QByteArray method,
                                                     QString filePath, qint64 fileSize, UploadWording wording,
                                                     UploadProgressHandler onProgress, CancellationToken token);

/// What the part loop of the multipart path needs.
struct UploadPartsPlan {
    QString filePath;
    qint64 fileSize = 0;
    qint64 partSize = 0;
    /// Asks the service for part k's address.
    std::function<QCoro::Task<MultipartUploadPartURLResponse>(qint64 part)> partURL;
    /// Called before each part with (part, count); may be empty.
    std::function<void(qint64 part, qint64 count)> onPartStarted;
    UploadProgressHandler onProgress;
};

/// Sends the file in parts, one after the other, reading it once front to back on `fileQueue`,
/// and returns each part's number with its ETag exactly as received. Throws `MultipartUploadError`
/// (`emptyPart`, `unexpectedEOF`, `uploadFailed`, `missingETag`, each failure logged first),
/// `UploadFileError` and the errors of the part-address request and of the transfer.
QCoro::Task<QList<MultipartUploadCompletedPart>> sendUploadParts(PresignedPutSender &sender, SerialWorker &fileQueue,
                                                                UploadPartsPlan plan, UploadWording wording,
                                                                CancellationToken token);

/// `etag` without its leading and trailing double quotes.
QString unquotedETag(const QString &etag);

} // namespace quendel
