/*
 * Splits a file into numbered byte ranges for upload, once the part size has proved usable.
 */
#include "api/models/multipartuploadpart.h"

#include "api/apierror.h"

namespace quendel {

QList<MultipartUploadPart> multipartUploadParts(qint64 fileSize, qint64 partSize)
{
    // Also keeps the division and remainder below from dividing by zero.
    if (partSize < 1)
        throw APIError::invalidResponse();
    // A negative size counts as an empty file, which gives an empty list.
    const qint64 bytes = std::max<qint64>(fileSize, 0);
    // Rounded up without forming bytes + partSize - 1, which could overflow.
    const qint64 count = bytes / partSize + (bytes % partSize != 0 ? 1 : 0);
    // Checked before reserve, so a tiny part size cannot ask for a huge list.
    if (count > maximumMultipartUploadPartCount)
        throw APIError::invalidResponse();

    QList<MultipartUploadPart> parts;
    parts.reserve(count);
    for (qint64 index = 0; index < count; ++index) {
        const qint64 offset = index * partSize;
        // For 25 bytes in parts of 10, the offsets are 0, 10 and 20 and the sizes 10, 10 and 5.
        parts.append({index + 1, offset, std::min(partSize, bytes - offset)});
    }
    return parts;
}

} // namespace quendel
