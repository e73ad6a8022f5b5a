/*
 * Turns a failed notification call into an error the user can read: one fixed localization key,
 * and an English default text that quotes what was stored.
 */
#include "platform/notifications/desktopnotificationerror.h"

#include "core/localizedtext.h"

namespace quendel {

DesktopNotificationError::DesktopNotificationError(QString dbusErrorName, QString message)
    : m_name(std::move(dbusErrorName))
    , m_message(std::move(message))
{
}

QString DesktopNotificationError::localizationKey() const
{
    return QStringLiteral("notifications.error.service_failed");
}

QString DesktopNotificationError::defaultText() const
{
    // With an empty message the D-Bus error name fills %1 instead.
    return fillPlaceholders(QStringLiteral("The desktop notification service failed: %1"),
                            {m_message.isEmpty() ? m_name : m_message});
}

} // namespace quendel
