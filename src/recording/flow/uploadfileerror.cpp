/*
 * Words a file failure for the user from one English pattern, which serves as the default text and
 * as the fallback for the localized one.
 */
#include "recording/flow/uploadfileerror.h"

#include "core/localizedtext.h"

#include <QFileInfo>

namespace quendel {

namespace {
const QString format = QStringLiteral("Unable to read %1 for upload: %2");
}

UploadFileError::UploadFileError(QString path, QString reason)
    : m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

QString UploadFileError::localizationKey() const
{
    return QStringLiteral("upload.error.file_unreadable");
}

QString UploadFileError::defaultText() const
{
    // Only the file name goes into the message; `path()` keeps the full location.
    return fillPlaceholders(format, {QFileInfo(m_path).fileName(), m_reason});
}

QString UploadFileError::text() const
{
    return localizedText(localizationKey(), format, {QFileInfo(m_path).fileName(), m_reason});
}

} // namespace quendel
