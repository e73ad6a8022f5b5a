#pragma once

#include <QList>
#include <QtGlobal>

namespace quendel {

/// One part of a multipart upload: its number, counted from 1, and the bytes of the file it holds.
struct MultipartUploadPart {
    qint64 number = 0;
    qint64 offset = 0;
    qint64 size = 0;

    bool operator==(const MultipartUploadPart &) const = default;
};

/// The most parts one upload may have; a part size that would need more is not a usable reply.
constexpr qint64 maximumMultipartUploadPartCount = 10'000;

/// The parts of a file of `fileSize` bytes sent in parts of `partSize` bytes, the last one holding the
/// rest. The part size comes from the service: below 1, or so small that more than
/// `maximumMultipartUploadPartCount` parts would be needed, it throws `APIError::invalidResponse()`.
QList<MultipartUploadPart> multipartUploadParts(qint64 fileSize, qint64 partSize);

} // namespace quendel
