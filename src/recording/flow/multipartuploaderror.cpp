/*
 * Turns a failure kind into a localization key and an English pattern, and the stored value into
 * the pattern's argument. The two switches run in parallel, so a new kind needs an entry in both.
 * defaultText() works from the English pattern alone, while text() also hands over the key.
 */
#include "recording/flow/multipartuploaderror.h"

#include "core/localizedtext.h"

namespace quendel {

QString MultipartUploadError::localizationKey() const
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a kind without a key.
    switch (m_kind) {
    case invalidPartSize:
        return QStringLiteral("upload.error.invalid_part_size");
    case emptyPart:
        return QStringLiteral("upload.error.empty_part");
    case missingETag:
        return QStringLiteral("upload.error.missing_etag");
    case uploadFailed:
        return QStringLiteral("upload.error.upload_failed");
    case invalidFileSize:
        // The subject changes the result for this kind only; the other kinds share one key between
        // recordings and reports.
        return m_subject == UploadSubject::Report ? QStringLiteral("report.error.invalid_file_size")
                                                  : QStringLiteral("upload.error.invalid_file_size");
    case invalidDuration:
        return QStringLiteral("upload.error.invalid_duration");
    case unexpectedEOF:
        return QStringLiteral("upload.error.unexpected_eof");
    case missingUploadId:
        return QStringLiteral("upload.error.missing_upload_id");
    case missingUploadURL:
        return QStringLiteral("upload.error.missing_upload_url");
    case invalidResponse:
        return QStringLiteral("upload.error.invalid_response");
    case insecureUploadURL:
        return QStringLiteral("upload.error.insecure_upload_url");
    }
    // Reached only when m_kind holds none of the listed enumerators; the key is then empty.
    return {};
}

QString MultipartUploadError::format() const
{
    switch (m_kind) {
    case invalidPartSize:
        // The %d stands for m_value, which the callers pass along as text, so a 64-bit part size
        // keeps all its digits.
        return QStringLiteral("Server returned invalid part size %d.");
    case emptyPart:
        return QStringLiteral("File chunk %d was empty.");
    case missingETag:
        return QStringLiteral("Missing ETag for uploaded part %d.");
    case uploadFailed:
        return QStringLiteral("Upload failed with status %d.");
    case invalidFileSize:
        return m_subject == UploadSubject::Report ? QStringLiteral("Unable to determine file size for report.")
                                                  : QStringLiteral("Unable to determine file size for upload.");
    case invalidDuration:
        return QStringLiteral("Unable to determine audio duration for upload.");
    case unexpectedEOF:
        return QStringLiteral("File ended before all parts were read.");
    case missingUploadId:
        return QStringLiteral("Upload ID missing from init response.");
    case missingUploadURL:
        return QStringLiteral("Upload URL missing from init response.");
    case invalidResponse:
        return QStringLiteral("Invalid upload response.");
    case insecureUploadURL:
        return QStringLiteral("The service gave an upload address that is not secure; nothing was sent.");
    }
    return {};
}

QString MultipartUploadError::defaultText() const
{
    // The value is passed for each kind, even where the pattern has no placeholder. For
    // missingETag with value 3 the arguments are "Missing ETag for uploaded part %d." and a list
    // holding "3".
    return fillPlaceholders(format(), {QString::number(m_value)});
}

QString MultipartUploadError::text() const
{
    return localizedText(localizationKey(), format(), {QString::number(m_value)});
}

} // namespace quendel
