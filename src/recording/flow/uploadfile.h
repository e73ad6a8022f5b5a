#pragma once

#include "recording/flow/multipartuploaderror.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QFile;

namespace quendel {

/// The size in bytes of the file at `path`. Throws `UploadFileError` when there is no readable
/// regular file there, and `MultipartUploadError::invalidFileSize` (worded for `subject`) when it
/// is empty.
qint64 uploadFileSize(const QString &path, UploadSubject subject);

/// Reads from `file`'s current position until `count` bytes are in or the file ends; shorter only
/// at the end of the file, empty for `count` ≤ 0. Throws `UploadFileError` on a read error.
QByteArray readUploadPart(QFile &file, qint64 count);

/// The whole seconds of audio in the file at `path` (rounded down). Throws `UploadFileError`
/// when it cannot be opened as audio and `MultipartUploadError::invalidDuration` when its length
/// makes no sense.
qint64 uploadAudioDuration(const QString &path);

} // namespace quendel
