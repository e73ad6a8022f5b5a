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

} // namespace quendel
