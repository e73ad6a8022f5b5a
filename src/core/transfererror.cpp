#include "core/transfererror.h"

namespace quendel {

QString ReplyTooLargeError::localizationKey() const
{
    return QStringLiteral("error.replyTooLarge");
}

QString ReplyTooLargeError::defaultText() const
{
    return QStringLiteral("The server's reply was too large and was not read.");
}

QString TransferDeadlineError::localizationKey() const
{
    return QStringLiteral("error.transferDeadline");
}

QString TransferDeadlineError::defaultText() const
{
    return QStringLiteral("The download took too long and was stopped.");
}

} // namespace quendel
