/*
 * Checks and reads files on their way to an upload. File access problems become `UploadFileError`,
 * while an empty file or an impossible length becomes `MultipartUploadError`.
 */
#include "recording/flow/uploadfile.h"

#include "recording/flow/uploadfileerror.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <sndfile.h>

namespace quendel {

qint64 uploadFileSize(const QString &path, UploadSubject subject)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw UploadFileError(path, QStringLiteral("no such file"));
    const qint64 size = info.size();
    if (size < 1)
        throw MultipartUploadError(MultipartUploadError::invalidFileSize, 0, subject);
    return size;
}

QByteArray readUploadPart(QFile &file, qint64 count)
{
    QByteArray bytes;
    if (count <= 0)
        return bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        // One read may return less than asked, so the loop requests the remainder. An empty chunk
        // means either an error or the end of the file, and only the error state tells them apart.
        const QByteArray chunk = file.read(count - bytes.size());
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw UploadFileError(file.fileName(), file.errorString());
            break;
        }
        bytes.append(chunk);
    }
    return bytes;
}

qint64 uploadAudioDuration(const QString &path)
{
    // libsndfile expects the format field to be zero when opening for reading, hence the zeroed
    // struct.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        throw UploadFileError(path, QString::fromUtf8(sf_strerror(nullptr)));
    sf_close(file);
    if (info.samplerate <= 0)
        throw MultipartUploadError(MultipartUploadError::invalidDuration);
    // For example, 100000 frames at 44100 Hz are 2.27 seconds and give 2. The range check precedes
    // the integer cast, which is undefined for values that do not fit.
    const double seconds = std::floor(double(info.frames) / double(info.samplerate));
    // Only a damaged header claims more seconds than a signed 64-bit count holds.
    if (!std::isfinite(seconds) || seconds >= double(std::numeric_limits<qint64>::max()))
        throw MultipartUploadError(MultipartUploadError::invalidDuration);
    return std::max<qint64>(0, qint64(seconds));
}

} // namespace quendel
