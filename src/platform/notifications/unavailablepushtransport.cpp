#include "platform/notifications/unavailablepushtransport.h"

#include "core/applog.h"

namespace quendel {

void UnavailablePushTransport::registerForRemoteNotifications()
{
    // No failure is reported: a failure would be retried, and there is nothing to retry.
    if (m_didLog)
        return;
    m_didLog = true;
    log(QStringLiteral("Remote push notifications are not available on Linux; this device is not registered for "
                       "meeting prompts."),
        AppLogLevel::Info, QStringLiteral("push"));
}

} // namespace quendel
