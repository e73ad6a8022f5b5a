#include "export/exportdeliveryerror.h"

namespace quendel {

QString BadServerResponseError::localizationKey() const
{
    return QStringLiteral("export.error.bad_server_response");
}

QString BadServerResponseError::defaultText() const
{
    return QStringLiteral("The server returned a response that could not be used.");
}

ExportTooLargeError::ExportTooLargeError(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

QString ExportTooLargeError::localizationKey() const
{
    return QStringLiteral("export.error.too_large");
}

QString ExportTooLargeError::defaultText() const
{
    return QStringLiteral("The exported file is larger than %1 MB, so it was not downloaded.")
        .arg(QString::number(m_maxBytes / (1024 * 1024)));
}

} // namespace quendel
