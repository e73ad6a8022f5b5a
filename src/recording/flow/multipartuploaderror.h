#pragma once

#include "core/error.h"

#include <QtGlobal>

namespace quendel {

/// What an upload is for: recordings and bug reports share the protocol and differ only in the
/// wording of the file-size error.
enum class UploadSubject { Recording, Report };

/// A failure of the upload protocol itself (the service's or the object store's answers, or the
/// file being sent). Errors of the API client, the network and the file system pass through as
/// their own types.
class MultipartUploadError : public Error {
public:
    enum Kind {
        invalidPartSize,
        emptyPart,
        missingETag,
        uploadFailed,
        invalidFileSize,
        invalidDuration,
        unexpectedEOF,
        missingUploadId,
        missingUploadURL,
        invalidResponse,
        /// An upload address that is not https (or http on this computer's loopback): a "file:"
        /// address would make the network layer overwrite a local file.
        insecureUploadURL,
    };

    /// `value` is the part size, the part number or the HTTP status for the kinds that carry one.
    explicit MultipartUploadError(Kind kind, qint64 value = 0, UploadSubject subject = UploadSubject::Recording)
        : m_kind(kind)
        , m_value(value)
        , m_subject(subject)
    {
    }

    Kind kind() const { return m_kind; }
    qint64 value() const { return m_value; }
    bool operator==(const MultipartUploadError &other) const = default;

    QString localizationKey() const override;
    QString defaultText() const override;
    QString text() const override;

private:
    QString format() const;

    Kind m_kind;
    qint64 m_value;
    UploadSubject m_subject;
};

} // namespace quendel
