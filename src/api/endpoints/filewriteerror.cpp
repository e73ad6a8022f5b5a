/*
 * Words a failed write in two ways, defaultText from the fixed English pattern and text through a
 * lookup by key. The pattern stands in both and has to stay the same, with %1 the path and %2 the
 * reason.
 */
#include "api/endpoints/filewriteerror.h"

#include "core/localizedtext.h"

namespace quendel {

FileWriteError::FileWriteError(QString path, QString reason)
    : m_path(std::move(path))
    , m_reason(std::move(reason))
{
}

QString FileWriteError::localizationKey() const
{
    return QStringLiteral("error.file_write");
}

QString FileWriteError::defaultText() const
{
    return fillPlaceholders(QStringLiteral("The file “%1” couldn't be saved: %2"), {m_path, m_reason});
}

QString FileWriteError::text() const
{
    return localizedText(localizationKey(), QStringLiteral("The file “%1” couldn't be saved: %2"), {m_path, m_reason});
}

} // namespace quendel
